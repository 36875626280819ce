#pragma once
// The window: the root screen below, and above it, in this order, modal screens, popovers, the
// custom keyboard of the focused field, action sheets, alerts and notification banners. The whole
// screen is this one view tree; the driver and the renderer both walk it.
#include "Platform/ui/View.h"
#include "Platform/ui/ViewController.h"

namespace ui {

enum class OverlayLevel { Modal = 10, Popover = 20, Keyboard = 30, Sheet = 40, Alert = 50, Banner = 60 };

class Window : public View {
public:
    Window();
    ViewKind kind() const override { return ViewKind::Window; }

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    // Replaces the root screen (nullptr removes it); the old one disappears, the new one appears.
    void setRootViewController(std::shared_ptr<ViewController> vc);
    void makeKeyAndVisible();
    bool isKeyWindow() const { return visible_; }

    void addOverlay(std::shared_ptr<View> view, OverlayLevel level);
    void removeOverlay(const View& view);
    // Overlays from the bottom up, with their levels.
    std::vector<std::pair<std::shared_ptr<View>, OverlayLevel>> overlays() const;
    // The topmost overlay that takes all input (an alert or an action sheet), if any.
    std::shared_ptr<View> blockingOverlay() const;
    // Every screen whose view is on show now, outermost first: the root, the screens its containers
    // show (both panes, the top of each stack), what is presented, popovers. Held while the caller
    // works through them, so a screen that closes another on the way stays valid.
    std::vector<std::shared_ptr<ViewController>> shownScreens() const;

    // Follows the device's screen size and orientation.
    void screenDidChange();
    void layoutSubviews() override;
    void describe(fnd::Value& node) const override;

private:
    void syncKeyboard();
    // Where the root screen's view lies: the window below the status bar.
    Rect rootFrame() const;

    std::shared_ptr<ViewController> root_;
    std::vector<std::pair<std::weak_ptr<View>, OverlayLevel>> overlays_;
    std::shared_ptr<View> keyboard_;
    bool visible_ = false;
};

}  // namespace ui
