/*
 * Holds two child screens in one clipping container: the rear one fixed at the left edge, the
 * front one on top of it, shifted right by offset_. The toggle, the closing tap and the end of a
 * pan all settle through setFrontViewPosition(), which derives offset_ from the position. Only
 * while a pan lasts does offset_ move freely between 0 and the reveal width, with position_ left
 * as it was. layoutChildren() turns offset_ into frames, so it has to follow every change of it.
 */
#include "Platform/ui/RevealViewController.h"

#include <algorithm>

namespace ui {

class RevealViewController::ContainerView : public View {
public:
    explicit ContainerView(RevealViewController& owner) : owner_(owner) {}
    ViewKind kind() const override { return ViewKind::Reveal; }
    // Passes layout on to the controller, so a resized container also resizes both screens.
    void layoutSubviews() override { owner_.layoutChildren(); }

private:
    RevealViewController& owner_;
};

RevealViewController::RevealViewController(std::shared_ptr<ViewController> rear, std::shared_ptr<ViewController> front)
    : rear_(std::move(rear)), front_(std::move(front)) {
    if (rear_) addChildViewController(rear_);
    if (front_) addChildViewController(front_);
}

void RevealViewController::loadView() {
    auto v = std::make_shared<ContainerView>(*this);
    v->setFrame(frameForLoading());
    v->setBackgroundColor(Color::whiteColor());
    v->setClipsToBounds(true);
    setView(v);
    const Rect b = v->bounds();
    // Loading frames are set before view() is first asked for below, so each screen loads at the
    // size it will have.
    if (rear_ && !rear_->isViewLoaded()) rear_->setFrameForLoading({0, 0, revealWidth_, b.height});
    if (front_ && !front_->isViewLoaded()) front_->setFrameForLoading(b);
    // The rear view goes in first so that the front view is drawn over it.
    if (rear_) v->addSubview(rear_->view());
    if (front_) v->addSubview(front_->view());
    layoutChildren();
}

void RevealViewController::layoutChildren() {
    if (!isViewLoaded()) return;
    const Rect b = view()->bounds();
    if (rear_ && rear_->isViewLoaded()) {
        rear_->view()->setFrame({0, 0, revealWidth_, b.height});
        // A closed menu is hidden as well as covered. The front view keeps its full width when it
        // slides: in a container 320 wide, an offset of 260 leaves 60 of it in sight.
        rear_->view()->setHidden(offset_ <= 0);
    }
    if (front_ && front_->isViewLoaded()) front_->view()->setFrame({offset_, 0, b.width, b.height});
}

std::vector<ViewController*> RevealViewController::visibleChildren() {
    std::vector<ViewController*> out;
    // The rear screen is left out even while it is revealed.
    if (front_) out.push_back(front_.get());
    return out;
}

void RevealViewController::pushFrontViewController(std::shared_ptr<ViewController> front, bool animated) {
    // Choosing the screen already in front just closes the menu, with no appearance calls.
    if (front == front_) {
        setFrontViewPosition(FrontViewPosition::Left, animated);
        return;
    }
    auto old = front_;
    // Read once, so that each begin call below gets its matching end call even if visibility
    // changes in between.
    const bool onScreen = isVisible();
    if (onScreen && old) old->beginAppearanceTransition(false, animated);
    if (front) addChildViewController(front);
    front_ = front;
    // The new front loads in the room it gets, before its appearance loads it.
    if (isViewLoaded() && front && !front->isViewLoaded()) front->setFrameForLoading(view()->bounds());
    if (onScreen && front) front->beginAppearanceTransition(true, animated);
    if (isViewLoaded()) {
        if (old && old->isViewLoaded()) old->view()->removeFromSuperview();
        if (front) view()->addSubview(front->view());
    }
    if (onScreen && old) old->endAppearanceTransition();
    if (onScreen && front) front->endAppearanceTransition();
    // The old screen leaves its parent only after its transition has ended; the local `old` keeps
    // it alive until then.
    if (old) old->removeFromParentViewController();
    setFrontViewPosition(FrontViewPosition::Left, animated);
}

void RevealViewController::setRearViewRevealWidth(double w) {
    revealWidth_ = w;
    // An open menu follows the new width at once; a closed one stays at 0.
    if (position_ == FrontViewPosition::Right) offset_ = w;
    layoutChildren();
    setNeedsDisplay();
}

void RevealViewController::setFrontViewPosition(FrontViewPosition p, bool) {
    position_ = p;
    offset_ = p == FrontViewPosition::Right ? revealWidth_ : 0;
    // The closing tap only acts while the menu is open.
    if (tap_) tap_->setEnabled(p == FrontViewPosition::Right);
    layoutChildren();
    setNeedsDisplay();
}

void RevealViewController::revealToggle(bool animated) {
    setFrontViewPosition(position_ == FrontViewPosition::Left ? FrontViewPosition::Right : FrontViewPosition::Left,
                         animated);
}

// Made on first request and then shared by later callers. The handler captures this controller, so
// the recognizer must not fire after it is gone.
std::shared_ptr<PanGestureRecognizer> RevealViewController::panGestureRecognizer() {
    if (!pan_)
        pan_ = std::make_shared<PanGestureRecognizer>(
            [this](GestureRecognizer& g) { onPan(static_cast<PanGestureRecognizer&>(g)); });
    return pan_;
}

std::shared_ptr<TapGestureRecognizer> RevealViewController::tapGestureRecognizer() {
    if (!tap_) {
        tap_ = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) {
            if (position_ == FrontViewPosition::Right) setFrontViewPosition(FrontViewPosition::Left, true);
        });
        // setFrontViewPosition() updates only a recognizer that exists, so one made late has to
        // take its state from the current position.
        tap_->setEnabled(position_ == FrontViewPosition::Right);
    }
    return tap_;
}

void RevealViewController::onPan(PanGestureRecognizer& pan) {
    switch (pan.state()) {
        case GestureState::Began:
            panStart_ = offset_;
            break;
        case GestureState::Changed:
            // The translation counts from where the pan began, not from the last event: starting
            // at 260, a drag of -100 gives 160.
            offset_ = std::clamp(panStart_ + pan.translation().x, 0.0, revealWidth_);
            layoutChildren();
            setNeedsDisplay();
            break;
        case GestureState::Ended: {
            // With a width of 260, a slow pan opens when it ends beyond 130. A velocity above 300
            // opens from any offset, and one of -300 or less closes.
            const double target = std::clamp(panStart_ + pan.translation().x, 0.0, revealWidth_);
            // Past half way, or flicked, it settles open; else closed.
            const bool open = pan.velocity().x > 300 || (pan.velocity().x > -300 && target > revealWidth_ / 2);
            setFrontViewPosition(open ? FrontViewPosition::Right : FrontViewPosition::Left, true);
            break;
        }
        case GestureState::Cancelled:
            // position_ did not change during the pan, so applying it again puts the front view
            // back where it rested.
            setFrontViewPosition(position_, true);
            break;
        default:
            break;
    }
}

}  // namespace ui
