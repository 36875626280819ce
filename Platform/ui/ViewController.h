#pragma once
// A screen: owns a view (loaded lazily, from a layout file, from code, or plain), hears its life
// cycle, carries a navigation item, and can present another screen modally.
//
// Outlets and actions are bound by name: a subclass registers slots in its constructor
//     outlet("name", name_);             // std::shared_ptr<TextField> name_;
//     action("saveButtonPressed", [this](View&) { save(); });
// and the layout file's "outlet" and "action" entries fill them when the view loads.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/NavigationItem.h"
#include "Platform/ui/View.h"

namespace ui {

class NavigationController;
class PopoverController;
class RevealViewController;
class SplitViewController;

enum class InterfaceOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };
inline bool isLandscape(InterfaceOrientation o) {
    return o == InterfaceOrientation::LandscapeLeft || o == InterfaceOrientation::LandscapeRight;
}
enum class ModalPresentationStyle { FullScreen, PageSheet, FormSheet, CurrentContext };

class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    using ActionHandler = std::function<void(View& sender)>;

    // `layoutName`: the layout file (or registered code layout) the view is loaded from; empty for
    // a plain view or an own loadView().
    explicit ViewController(std::string layoutName = {});
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The view, loaded on first use (loadView, outlets bound, then viewDidLoad).
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return static_cast<bool>(view_); }
    void setView(std::shared_ptr<View> v);
    const std::string& layoutName() const { return layoutName_; }
    // Loads the view from another layout: for an opener that shows the screen in a place of another
    // size than the device's own layout has (a phone-sized form in a tablet's popover). Only before
    // the view is loaded.
    void setLayoutName(std::string name);

    // Life cycle, as subclasses override them.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation) { return true; }
    virtual void willRotateToInterfaceOrientation(InterfaceOrientation, double /*duration*/) {}
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation) {}
    InterfaceOrientation interfaceOrientation() const;
    // A turn of the device told to this screen, to the screens it shows and to what they presented
    // (each whose view has loaded): the window's root hears it first, then its children.
    void deviceWillRotate(InterfaceOrientation to, double duration);
    void deviceDidRotate(InterfaceOrientation from);
    // The view tells its screen that its size changed (a turn, a frame giving it another pane):
    // viewWillLayoutSubviews runs, once viewDidLoad has.
    void viewDidResize();

    // Title and navigation item.
    const std::string& title() const { return title_; }
    virtual void setTitle(std::string t);
    NavigationItem& navigationItem() { return navigationItem_; }
    const NavigationItem& navigationItem() const { return navigationItem_; }
    const std::vector<BarButtonItemPtr>& toolbarItems() const { return toolbarItems_; }
    void setToolbarItems(std::vector<BarButtonItemPtr> items, bool animated = false);
    bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
    void setHidesBottomBarWhenPushed(bool on) { hidesBottomBar_ = on; }

    // Editing (tables): the Edit/Done item toggles it.
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);
    BarButtonItemPtr editButtonItem();

    // Containers.
    ViewController* parentViewController() const { return parent_; }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    void addChildViewController(std::shared_ptr<ViewController> child);
    void removeFromParentViewController();
    NavigationController* navigationController() const;
    SplitViewController* splitViewController() const;
    RevealViewController* revealViewController() const;

    // Modal presentation.
    void presentViewController(std::shared_ptr<ViewController> vc, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this screen presented, or this screen when it is the presented one.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    // The screen that presented this one or one of its containers.
    ViewController* presentingViewController() const;
    ModalPresentationStyle modalPresentationStyle() const { return modalStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle s) { modalStyle_ = s; }

    // Popovers (tablets): the size of this screen's view in a popover. A navigation controller's
    // is its top screen's with the bars added, so that screen gets the room it was laid out for.
    virtual Size contentSizeForViewInPopover() const { return popoverSize_; }
    void setContentSizeForViewInPopover(Size s) { popoverSize_ = s; }
    Size preferredContentSize() const { return contentSizeForViewInPopover(); }
    void setPreferredContentSize(Size s) { popoverSize_ = s; }
    // The popover showing this screen or one of its containers.
    PopoverController* popoverController() const;

    // Outlets and actions by name.
    template <typename T>
    void outlet(const std::string& name, std::shared_ptr<T>& slot) {
        outlets_[name] = [&slot](const std::shared_ptr<View>& v) {
            auto typed = std::dynamic_pointer_cast<T>(v);
            if (!typed) return false;
            slot = std::move(typed);
            return true;
        };
    }
    void action(const std::string& name, ActionHandler handler) { actions_[name] = std::move(handler); }
    // Fills the slot registered under `name`; answers false for an unknown name or a wrong type.
    bool bindOutlet(const std::string& name, const std::shared_ptr<View>& view);
    // The registered outlets no layout has bound yet.
    std::vector<std::string> unboundOutlets() const;
    const ActionHandler* actionNamed(const std::string& name) const;

    // Appearance as containers and the window drive it; each call is made once per transition.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    bool isVisible() const { return appearance_ == Appearance::Appeared; }
    // Between will-appear and did-appear: a screen it shows now appears with it.
    bool isAppearing() const { return appearance_ == Appearance::Appearing; }

    // The frame a container will give this screen's view, told before the view is loaded: the
    // view takes it before viewDidLoad, so what the screen builds there fits the room it gets.
    void setFrameForLoading(Rect frame) { loadFrame_ = frame; }

protected:
    // Containers forward appearance to the children that are on screen.
    virtual std::vector<ViewController*> visibleChildren() { return {}; }
    // The frame the window gives a root or presented screen.
    static Rect contentFrame();
    // What setFrameForLoading told, else contentFrame(): for containers that make their own view.
    Rect frameForLoading() const { return loadFrame_.value_or(contentFrame()); }

private:
    friend class PopoverController;
    friend class Window;
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    void finishPresenting(bool animated, std::function<void()> completion);

    std::string layoutName_;
    std::shared_ptr<View> view_;
    bool didLoad_ = false;
    std::string title_;
    NavigationItem navigationItem_;
    std::vector<BarButtonItemPtr> toolbarItems_;
    bool hidesBottomBar_ = false;
    bool editing_ = false;
    BarButtonItemPtr editItem_;
    ViewController* parent_ = nullptr;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;
    ModalPresentationStyle modalStyle_ = ModalPresentationStyle::FullScreen;
    Size popoverSize_{320, 416};
    std::optional<Rect> loadFrame_;
    PopoverController* popover_ = nullptr;
    std::map<std::string, std::function<bool(const std::shared_ptr<View>&)>> outlets_;
    std::set<std::string> boundOutlets_;
    std::map<std::string, ActionHandler> actions_;
    Appearance appearance_ = Appearance::Disappeared;
    bool appearingAnimated_ = false;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

// The screen behind a delegate that an alert or a sheet tells of a tap, held for as long as the
// telling lasts: a screen that closes itself on the tap must still be there for the calls after it.
// nullptr when the delegate is no screen or none owns it.
template <typename Delegate>
ViewControllerPtr retainScreenOf(Delegate* delegate) {
    auto* screen = dynamic_cast<ViewController*>(delegate);
    return screen ? screen->weak_from_this().lock() : nullptr;
}

}  // namespace ui
