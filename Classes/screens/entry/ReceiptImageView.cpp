/*
 * Turns touches into a drag, a zoom, a delayed enlargement or a request to the delegate, depending
 * on whether a photo or the camera icon is shown. touchesBegan picks the action, touchesMoved
 * applies it to transform_, and touchesEnded clears it and may start the single-tap timer. Page
 * input comes in through tap, which plays a begin and an end, and through the pan recognizer,
 * which moves the view directly. Enlarging changes the frame and leaves transform_ alone.
 */
#include "Classes/screens/entry/ReceiptImageView.h"

#include <algorithm>
#include <cmath>

#include "Classes/screens/look/ImageCache.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Format.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/GestureRecognizer.h"

namespace {

constexpr double kSingleTapDelay = 0.3;
constexpr double kMinZoom = 0.5, kMaxZoom = 3;
constexpr double kMinStep = 0.9, kMaxStep = 1.1;

}  // namespace

ReceiptImageView::ReceiptImageView(ui::Rect frame) : ImageView(frame) {
    setUserInteractionEnabled(true);
    setContentMode(ui::ContentMode::Center);
    stockImage_ = ImageCache::getTemplateImage("Camera.png").value_or(ui::Image::named("Camera.png").asTemplate());
    setImage(stockImage_);
    stockImageFrame_ = {frame.x, frame.y, stockImage_.size.width, stockImage_.size.height};
    setAccessibilityLabel("Receipt");
    // A one-finger drag from the page moves a shown photo by what the finger moved on the screen.
    addGestureRecognizer(std::make_shared<ui::PanGestureRecognizer>([this](ui::GestureRecognizer& g) {
        auto& pan = static_cast<ui::PanGestureRecognizer&>(g);
        if (!showsPhoto() || g.state() != ui::GestureState::Changed) return;
        const ui::Point t = pan.translation();
        // translate multiplies by the scale, so it is divided out first: at scale 2 a finger move
        // of 10 becomes 5 here and 10 again on the screen. Resetting the translation below makes
        // the next event report only what is new.
        translate(t.x / transform_.scale, t.y / transform_.scale);
        pan.setTranslation({});
    }));
}

void ReceiptImageView::setStockImage() {
    setImage(stockImage_);
    setFrame(stockImageFrame_);
}

double ReceiptImageView::distance(ui::Point a, ui::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

void ReceiptImageView::translate(double dx, double dy) {
    // A translation in the view's own coordinates moves it by the scaled distance on the screen.
    transform_.tx += dx * transform_.scale;
    transform_.ty += dy * transform_.scale;
    changed();
}

void ReceiptImageView::cancelPendingSingleTap() {
    if (pendingSingleTap_) pendingSingleTap_->invalidate();
    pendingSingleTap_.reset();
}

void ReceiptImageView::touchesBegan(const std::vector<Touch>& touches) {
    if (touches.empty()) return;
    if (!showsPhoto()) {
        if (delegate) delegate->setReceiptPhoto(false);
        return;
    }
    // The first tap's end has started the timer for a single tap; unless it is cancelled here, a
    // double tap would enlarge the photo as well.
    if (touches.front().tapCount == 2) {
        cancelPendingSingleTap();
        if (delegate) delegate->setReceiptPhoto(true);
        return;
    }
    if (touches.size() == 2) {
        touchAction_ = kPinching;
        initialDistance_ = distance(touches[0].location, touches[1].location);
    } else if (touches.size() == 1) {
        touchAction_ = kDragging;
        beginPoint_ = touches.front().location;
    }
}

void ReceiptImageView::touchesMoved(const std::vector<Touch>& touches) {
    if (touchAction_ == kDragging && !touches.empty()) {
        const ui::Point l = touches.front().location;
        // A location of exactly (0, 0) is ignored; it would otherwise shift the photo by the whole
        // of beginPoint_.
        if (l.x == 0 && l.y == 0) return;
        // beginPoint stays: the location is read in the already translated view, so the touched
        // point stays under the finger.
        translate(l.x - beginPoint_.x, l.y - beginPoint_.y);
    } else if (touchAction_ == kPinching && touches.size() >= 2 && initialDistance_ > 0) {
        // Limits one event to a tenth either way: fingers going from 100 to 150 apart give 1.5,
        // which is cut to 1.1.
        const double r =
            std::clamp(distance(touches[0].location, touches[1].location) / initialDistance_, kMinStep, kMaxStep);
        const double z = r * cumulativeZoom_;
        // A step that would leave the range is dropped whole, not cut to the limit: at zoom 2.9 a
        // step of 1.1 would give 3.19, so the zoom stays at 2.9.
        if (z < kMinZoom || z > kMaxZoom) return;
        transform_.scale *= r;
        cumulativeZoom_ = z;
        changed();
    }
}

void ReceiptImageView::touchesEnded(const Touch& touch, std::size_t eventTouches) {
    // While the event still holds two touches the action and its starting distance are kept; any
    // other number ends the gesture.
    if (eventTouches != 2) {
        touchAction_ = kNone;
        initialDistance_ = 0;
    }
    // Only a shown photo enlarges: a tap on the camera icon has asked for one already.
    if (touch.tapCount != 1 || !showsPhoto()) return;
    cancelPendingSingleTap();
    const std::weak_ptr<View> alive = weak_from_this();
    // The wait leaves time for a second tap to cancel this one. The timer may fire after the view
    // is gone, so the weak pointer is tested before any member is used.
    pendingSingleTap_ = fnd::RunLoop::main().after(kSingleTapDelay, [this, alive] {
        if (alive.expired()) return;
        pendingSingleTap_.reset();
        handleSingleTap();
    });
}

void ReceiptImageView::handleSingleTap() {
    if (!showsPhoto()) return;
    if (enlarged_) {
        setFrame(savedFrame_);
        enlarged_ = false;
        return;
    }
    // Remembers the frame for the tap that shrinks the photo again. On a phone the enlarged photo
    // is centred: a screen 320 wide puts its left edge at (320 - 300) / 2 = 10.
    savedFrame_ = frame();
    if (ui::Device::isTablet())
        setFrame({20, 3, 360, 450});
    else
        setFrame({(ui::Device::screenSize().width - 300) / 2, 8, 300, 400});
    enlarged_ = true;
    if (superview()) superview()->bringSubviewToFront(shared_from_this());
}

bool ReceiptImageView::tap() {
    const double now = fnd::Clock::now();
    // Read before the touches are played, because the delegate called from touchesBegan may change
    // the image.
    const bool photo = showsPhoto();
    const bool second = photo && lastTapEnd_ >= 0 && now - lastTapEnd_ < kSingleTapDelay;
    const Touch touch{{bounds().width / 2, bounds().height / 2}, second ? 2 : 1};
    touchesBegan({touch});
    touchesEnded(touch, 1);
    // -1 stands for no earlier tap. It is set after a double tap, so a quick third tap counts as a
    // first one again, and after a tap on the icon.
    lastTapEnd_ = photo && !second ? now : -1;
    return true;
}

void ReceiptImageView::describe(fnd::Value& node) const {
    ImageView::describe(node);
    if (transform_ != Transform{})
        node["transform"] =
            fnd::format("translate(%.1fpx, %.1fpx) scale(%.3f)", transform_.tx, transform_.ty, transform_.scale);
}
