/*
 * Puts two child screens side by side in one container view and swaps them while keeping their
 * appearance calls in order. The container's layout comes back to `layoutChildren`, which gives
 * each loaded child the frame that `paneFrame` works out from the container's bounds, the
 * orientation and the portrait setting. Replacing the pair touches only the children that differ.
 */
#include "Platform/ui/SplitViewController.h"

#include <algorithm>

#include "Platform/ui/Device.h"

namespace ui {

class SplitViewController::ContainerView : public View {
public:
    explicit ContainerView(SplitViewController& owner) : owner_(owner) {}
    ViewKind kind() const override { return ViewKind::Split; }
    void layoutSubviews() override { owner_.layoutChildren(); }

private:
    // A plain reference: the controller has to be alive whenever this view is laid out.
    SplitViewController& owner_;
};

void SplitViewController::loadView() {
    auto v = std::make_shared<ContainerView>(*this);
    v->setFrame(frameForLoading());
    // This colour shows through the one-point gap that `paneFrame` leaves between the panes.
    v->setBackgroundColor(Color::rgb(200, 199, 204));
    setView(v);
    for (auto& c : pair_) addChildView(*c);
    layoutChildren();
}

bool SplitViewController::isMasterVisible() const {
    return showsMasterInPortrait_ || isLandscape(Device::orientation());
}

void SplitViewController::setShowsMasterInPortrait(bool on) {
    showsMasterInPortrait_ = on;
    layoutChildren();
    setNeedsDisplay();
}

void SplitViewController::layoutChildren() {
    // Children not loaded yet are passed over too, so a layout does not force a screen to load.
    if (!isViewLoaded()) return;
    auto master = masterViewController(), detail = detailViewController();
    if (master && master->isViewLoaded()) {
        master->view()->setHidden(!isMasterVisible());
        master->view()->setFrame(paneFrame(true));
    }
    if (detail && detail->isViewLoaded()) detail->view()->setFrame(paneFrame(false));
}

Rect SplitViewController::paneFrame(bool master) {
    const Rect b = view()->bounds();
    if (master) return {0, 0, masterWidth(), b.height};
    // In a container 1024 wide the detail starts at 321 and is 703 wide; with the master hidden it
    // starts at 0 and takes the full width.
    const double mw = isMasterVisible() ? masterWidth() + 1 : 0;
    return {mw, 0, b.width - mw, b.height};
}

void SplitViewController::addChildView(ViewController& child) {
    // The frame must be set before `child.view()` is asked for below. The master is recognised
    // through `pair_`, so `pair_` has to hold the new pair by now.
    if (!child.isViewLoaded()) child.setFrameForLoading(paneFrame(&child == masterViewController().get()));
    view()->addSubview(child.view());
}

std::vector<ViewController*> SplitViewController::visibleChildren() {
    std::vector<ViewController*> out;
    for (auto& c : pair_) out.push_back(c.get());
    return out;
}

void SplitViewController::setViewControllers(std::vector<std::shared_ptr<ViewController>> pair) {
    const bool onScreen = isVisible();
    auto old = pair_;
    std::vector<std::shared_ptr<ViewController>> leaving, coming;
    // Going from (A, B) to (A, C), B leaves, C comes, and A gets no appearance calls and stays in
    // place.
    for (auto& o : old)
        if (std::find(pair.begin(), pair.end(), o) == pair.end()) leaving.push_back(o);
    for (auto& n : pair)
        if (std::find(old.begin(), old.end(), n) == old.end()) coming.push_back(n);
    // Each screen coming loads in the pane it gets, before its appearance loads it.
    if (isViewLoaded())
        for (auto& c : coming)
            if (!c->isViewLoaded()) c->setFrameForLoading(paneFrame(c == pair.front()));
    if (onScreen) {
        for (auto& l : leaving) l->beginAppearanceTransition(false, false);
        for (auto& c : coming) c->beginAppearanceTransition(true, false);
    }
    for (auto& l : leaving) {
        if (l->isViewLoaded()) l->view()->removeFromSuperview();
        l->removeFromParentViewController();
    }
    // From here on `masterViewController` answers for the new pair; the loading frames above had
    // to compare with `pair.front()` instead.
    pair_ = std::move(pair);
    for (auto& c : coming) {
        addChildViewController(c);
        if (isViewLoaded()) addChildView(*c);
    }
    layoutChildren();
    // The transitions end only once the views have been exchanged and laid out.
    if (onScreen) {
        for (auto& l : leaving) l->endAppearanceTransition();
        for (auto& c : coming) c->endAppearanceTransition();
    }
    setNeedsDisplay();
}

}  // namespace ui
