#pragma once
// A popover (tablets): a screen shown in a small panel next to a rect or a bar button. The opener
// dismisses it when it has an answer; a tap outside closes it without one (the delegate hears it),
// except on the bar that holds the bar button it was opened from: taps there reach that bar.
#include <optional>

#include "Platform/ui/ViewController.h"

namespace ui {

class PopoverController;

class PopoverControllerDelegate {
public:
    virtual ~PopoverControllerDelegate() = default;
    virtual bool popoverControllerShouldDismissPopover(PopoverController&) { return true; }
    virtual void popoverControllerDidDismissPopover(PopoverController&) {}
};

enum PopoverArrowDirection : unsigned { ArrowUp = 1, ArrowDown = 2, ArrowLeft = 4, ArrowRight = 8, ArrowAny = 15 };

class PopoverController : public std::enable_shared_from_this<PopoverController> {
public:
    explicit PopoverController(std::shared_ptr<ViewController> content);
    ~PopoverController();
    static std::shared_ptr<PopoverController> make(std::shared_ptr<ViewController> content) {
        return std::make_shared<PopoverController>(std::move(content));
    }

    std::shared_ptr<ViewController> contentViewController() const { return content_; }
    void setContentViewController(std::shared_ptr<ViewController> vc, bool animated = false);
    // The content's own size unless set here.
    Size popoverContentSize() const;
    void setPopoverContentSize(Size s, bool animated = false);
    PopoverControllerDelegate* delegate() const { return delegate_; }
    void setDelegate(PopoverControllerDelegate* d) { delegate_ = d; }
    bool isPopoverVisible() const { return visible_; }

    void presentFromRect(Rect rect, View& inView, unsigned arrows = ArrowAny, bool animated = true);
    void presentFromBarButtonItem(const BarButtonItem& item, unsigned arrows = ArrowAny, bool animated = true);
    // Closes it (the opener's call; the delegate is not told).
    void dismissPopover(bool animated = true);
    // A tap outside: asks the delegate, closes, tells it.
    void tapOutside();
    // The panel's frame in window coordinates while shown.
    Rect panelFrame() const;
    // The rect (window coordinates) whose taps a popover's backdrop lets through to what lies under
    // it; nullopt for a view that is no backdrop or one that lets nothing through.
    static std::optional<Rect> passthroughOf(const View& backdrop);

private:
    class Backdrop;
    void present(Rect anchor, unsigned arrows, std::optional<Rect> passthrough = std::nullopt);

    std::shared_ptr<ViewController> content_;
    std::optional<Size> size_;
    PopoverControllerDelegate* delegate_ = nullptr;
    bool visible_ = false;
    std::shared_ptr<View> backdrop_;
};

using PopoverControllerPtr = std::shared_ptr<PopoverController>;

}  // namespace ui
