/*
 * Keeps the state of one calendar day and draws it. A tile is reused for different days:
 * resetState empties it and puts it back in its slot, then setDate and the other setters fill it
 * in, each asking for a redraw only when its value really changes. Taps and drags go out through
 * the callbacks in touches_, which resetState leaves in place.
 */
#include "Classes/screens/entry/ZelTileView.h"

#include <string>

#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ImageCache.h"
#include "Platform/ui/DrawingContext.h"
#include "Platform/ui/GestureRecognizer.h"

namespace {

const char* ringImageName(int ring) {
    switch (ring) {
        case 1:
            return "CalRingRed.png";
        case 2:
            return "CalRingBlue.png";
        case 3:
            return "CalRingGreen.png";
        default:
            return nullptr;
    }
}

}  // namespace

ZelTileView::ZelTileView(ui::Rect frame) : View(frame), origin_{frame.x, frame.y} {
    setBackgroundColor(ui::Color::whiteColor());
    // touches_ is read when the finger moves, so setTouches may be called after construction.
    auto pan = std::make_shared<ui::PanGestureRecognizer>([this](ui::GestureRecognizer& g) {
        if (touches_.dragged)
            touches_.dragged(*this, static_cast<ui::PanGestureRecognizer&>(g).translation(), g.state());
    });
    addGestureRecognizer(pan);
    resetState();
}

// The fields are written directly because setFrame already restores the full 46 by 44 size;
// setSelected(false) would take a further point off the frame.
void ZelTileView::resetState() {
    setFrame({origin_.x, origin_.y, kWidth, kHeight});
    date_.reset();
    setAccessibilityLabel("");
    selected_ = highlighted_ = marked_ = false;
    type_ = Plain;
    tileRingColor_ = 0;
}

void ZelTileView::setDate(ZelDate date) {
    // An empty date_ equals no date, so the first date after a reset gets through.
    if (date_ == date) return;
    date_ = date;
    setAccessibilityLabel(date.description());
    redraw();
}

// Today's tile, and a selected one, stand one point larger: up and to the left.
void ZelTileView::grow(bool larger) {
    const ui::Rect f = frame();
    setFrame(larger ? ui::Rect{f.x - 1, f.y, f.width + 1, f.height + 1}
                    : ui::Rect{f.x + 1, f.y, f.width - 1, f.height - 1});
}

void ZelTileView::setType(int type) {
    if (type == type_) return;
    type_ = type;
    grow(type == Today);
    redraw();
}

void ZelTileView::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    // Today's tile already stands larger through its type, so selection leaves its frame alone.
    if (!isToday()) grow(selected);
    redraw();
}

void ZelTileView::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    redraw();
}

bool ZelTileView::tap() {
    if (!touches_.tapped || !date_) return false;
    touches_.tapped(*this);
    return true;
}

void ZelTileView::draw(ui::DrawingContext& g) const {
    if (!date_) return;
    // Selection wins over the other colours, so today's number turns white on its disc.
    const ui::Color numberColor = selected_                  ? ui::Color::whiteColor()
                                  : isToday()                ? ui::Color::redColor()
                                  : belongsToAdjacentMonth() ? ui::Color::lightGray()
                                                             : ui::Color::black();
    if (selected_) g.fillEllipse({7, 5, 32, 32}, ui::Color::rgb(233, 30, 99));
    g.text(std::to_string(date_->day()), {24, 12}, ui::Font::named(AppPalette::systemFontNameRegular(), 18),
           numberColor, ui::TextAlignment::Center);
    // Drawn last, so the ring lies over disc and number; a colour outside 1 to 3 draws none.
    if (const char* ring = ringImageName(tileRingColor_))
        if (auto image = ImageCache::getImage(ring)) g.image(*image, {1.4, -0.4, 42, 42});
}
