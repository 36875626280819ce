/*
 * Shows a view controller's view in a small panel laid over the window. Both public present calls
 * turn their anchor into window coordinates and meet in present(), which builds a Backdrop around
 * the panel and wraps adding it to the window in the content's appearance transition. The Backdrop
 * picks the panel's side and frame on each layout. Closing runs through dismissPopover(), called
 * by the opener or after a tap outside that the delegate allowed. The content holds a raw pointer
 * back to its popover, which must be kept in step whenever the content changes hands.
 */
#include "Platform/ui/PopoverController.h"

#include <algorithm>

#include "Platform/ui/Application.h"
#include "Platform/ui/NavigationBar.h"
#include "Platform/ui/Window.h"

namespace ui {

// Covers the window: a tap on it (outside the panel) closes the popover. The page passes a tap on
// the passthrough rect (the opening bar) on to what lies under it.
class PopoverController::Backdrop : public View {
public:
    Backdrop(PopoverController& owner, Rect anchor, unsigned arrows, std::optional<Rect> passthrough)
        : owner_(owner), panel_(std::make_shared<View>()), anchor_(anchor), arrows_(arrows), passthrough_(passthrough) {
        panel_->setBackgroundColor(Color::whiteColor());
        panel_->setCornerRadius(10);
        panel_->setClipsToBounds(true);
        // The content takes the panel's bounds in layoutSubviews; autoresizing would first stretch it
        // by the panel's own growth from nothing.
        panel_->setAutoresizesSubviews(false);
        addSubview(panel_);
    }
    ViewKind kind() const override { return ViewKind::Popover; }
    // Nothing of this view is used after tapOutside(), which may release it. The answer is true
    // even when the delegate refuses to close.
    bool tap() override {
        owner_.tapOutside();
        return true;
    }
    View& panel() { return *panel_; }
    const std::optional<Rect>& passthrough() const { return passthrough_; }
    void layoutSubviews() override {
        const Rect b = bounds();
        const Size s = owner_.popoverContentSize();
        // Content too big for the window is cut down: in a window of 768 by 1024, a wish for 900
        // by 1200 becomes 752 by 984.
        const double w = std::min(s.width, b.width - 16), h = std::min(s.height, b.height - 40);
        const Rect a = anchor_;
        double x, y;
        arrow_ = "up";
        // The first allowed side with room wins, tried in the order below, above, right, left. The
        // arrow names the way it points, so "up" puts the panel under the anchor. With an anchor
        // ending at 64, a panel 416 high and a window 1024 high, 64 + 13 + 416 = 493 fits and y
        // becomes 77.
        if ((arrows_ & ArrowUp) && a.maxY() + 13 + h <= b.height - 8) {
            x = a.x + a.width / 2 - w / 2;
            y = a.maxY() + 13;
        } else if ((arrows_ & ArrowDown) && a.y - 13 - h >= 28) {
            x = a.x + a.width / 2 - w / 2;
            y = a.y - 13 - h;
            arrow_ = "down";
        } else if ((arrows_ & ArrowLeft) && a.maxX() + 13 + w <= b.width - 8) {
            x = a.maxX() + 13;
            y = a.y + a.height / 2 - h / 2;
            arrow_ = "left";
        } else if ((arrows_ & ArrowRight) && a.x - 13 - w >= 8) {
            x = a.x - 13 - w;
            y = a.y + a.height / 2 - h / 2;
            arrow_ = "right";
        } else {
            // No allowed side has room, so the panel is centred and has no arrow.
            x = (b.width - w) / 2;
            y = (b.height - h) / 2;
            arrow_ = "";
        }
        // The side test checks one axis only; centring on an anchor near an edge can push the
        // other one out. An anchor centred at x 20 with a panel 320 wide gives -140, which becomes
        // 8. The inner max keeps the upper bound from falling below the lower one, as std::clamp
        // requires.
        x = std::clamp(x, 8.0, std::max(8.0, b.width - w - 8));
        y = std::clamp(y, 28.0, std::max(28.0, b.height - h - 8));
        panel_->setFrame({x, y, w, h});
        if (auto c = owner_.content_; c && c->isViewLoaded()) c->view()->setFrame(panel_->bounds());
    }
    void describe(fnd::Value& node) const override {
        View::describe(node);
        node["anchor"] = fnd::ValueList{anchor_.x, anchor_.y, anchor_.width, anchor_.height};
        node["arrow"] = arrow_;
        if (passthrough_) {
            const Rect& p = *passthrough_;
            node["passthrough"] = fnd::ValueList{p.x, p.y, p.width, p.height};
        }
    }

private:
    PopoverController& owner_;
    std::shared_ptr<View> panel_;
    Rect anchor_;
    unsigned arrows_;
    std::optional<Rect> passthrough_;
    std::string arrow_;
};

PopoverController::PopoverController(std::shared_ptr<ViewController> content) : content_(std::move(content)) {
    if (content_) content_->popover_ = this;
}

// Another popover may have taken over the same content since, so the back pointer is cleared only
// if it still names this one. The backdrop refers to this object and must leave the window with
// it.
PopoverController::~PopoverController() {
    if (content_ && content_->popover_ == this) content_->popover_ = nullptr;
    if (backdrop_ && backdrop_->superview()) Application::shared().window().removeOverlay(*backdrop_);
}

void PopoverController::setContentViewController(std::shared_ptr<ViewController> vc, bool) {
    if (content_ && content_->popover_ == this) content_->popover_ = nullptr;
    content_ = std::move(vc);
    if (content_) content_->popover_ = this;
}

// A size set by the opener wins over the content's own; 320 by 416 serves when there is no
// content.
Size PopoverController::popoverContentSize() const {
    if (size_) return *size_;
    return content_ ? content_->contentSizeForViewInPopover() : Size{320, 416};
}

void PopoverController::setPopoverContentSize(Size s, bool) {
    size_ = s;
    // A direct layout gives a shown panel its new size at once and chooses its side afresh.
    if (backdrop_) backdrop_->layoutSubviews();
    setNeedsDisplay();
}

void PopoverController::presentFromRect(Rect rect, View& inView, unsigned arrows, bool) {
    present(inView.convertRectToAncestor(rect, &Application::shared().window()), arrows);
}

void PopoverController::presentFromBarButtonItem(const BarButtonItem& item, unsigned arrows, bool) {
    // Stands in when the item has no frame in the window: an empty rect at the middle of the top,
    // 64 down, so the panel normally opens centred below it.
    const Rect below{Application::shared().window().bounds().width / 2, 64, 0, 0};
    present(barItemFrameInWindow(item).value_or(below), arrows, barFrameInWindow(item));
}

void PopoverController::present(Rect anchor, unsigned arrows, std::optional<Rect> passthrough) {
    if (!content_) return;
    // Presenting again replaces the shown panel without telling the delegate.
    if (visible_) dismissPopover(false);
    auto backdrop = std::make_shared<Backdrop>(*this, anchor, arrows, passthrough);
    backdrop_ = backdrop;
    visible_ = true;
    // The content loads in the popover's room, before its appearance loads it.
    if (!content_->isViewLoaded()) {
        const Size s = popoverContentSize();
        content_->setFrameForLoading({0, 0, s.width, s.height});
    }
    // The content's view joins the panel and the window between the begin and end calls, so the
    // two must stay on either side of these steps.
    content_->beginAppearanceTransition(true, true);
    backdrop->panel().addSubview(content_->view());
    Application::shared().window().addOverlay(backdrop_, OverlayLevel::Popover);
    content_->endAppearanceTransition();
}

void PopoverController::dismissPopover(bool animated) {
    if (!visible_) return;
    // Callbacks during the transition may drop the last outside reference; this one keeps the
    // object alive to the end. For an object not held by a shared_ptr, lock() gives null instead
    // of throwing.
    auto keep = weak_from_this().lock();
    // Cleared before any callback runs, so a nested dismiss returns at once.
    visible_ = false;
    content_->beginAppearanceTransition(false, animated);
    if (backdrop_) Application::shared().window().removeOverlay(*backdrop_);
    if (content_->isViewLoaded()) content_->view()->removeFromSuperview();
    backdrop_.reset();
    content_->endAppearanceTransition();
}

void PopoverController::tapOutside() {
    if (!visible_) return;
    // delegate_ is read again after the dismissal, so the object has to outlive it.
    auto keep = weak_from_this().lock();
    if (delegate_ && !delegate_->popoverControllerShouldDismissPopover(*this)) return;
    dismissPopover(true);
    if (delegate_) delegate_->popoverControllerDidDismissPopover(*this);
}

std::optional<Rect> PopoverController::passthroughOf(const View& backdrop) {
    const auto* b = dynamic_cast<const Backdrop*>(&backdrop);
    return b ? b->passthrough() : std::nullopt;
}

Rect PopoverController::panelFrame() const {
    if (!backdrop_) return {};
    // present() is the one place that sets backdrop_, and it stores a Backdrop, so the static cast
    // holds.
    return static_cast<Backdrop&>(*backdrop_).panel().frame();
}

}  // namespace ui
