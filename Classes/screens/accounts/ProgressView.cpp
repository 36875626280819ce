/*
 * Paints a two-part bar from two x positions and a colour; each setter stores its value and asks
 * for a redraw.
 */
#include "Classes/screens/accounts/ProgressView.h"

#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/ui/DrawingContext.h"

namespace {

constexpr double kHeight = 5;

float atLeastOnePoint(float x) { return x < 1 ? 0 : x; }

}  // namespace

void ProgressView::setMidx(float x) {
    midx_ = atLeastOnePoint(x);
    redraw();
}

void ProgressView::setEndx(float x) {
    endx_ = atLeastOnePoint(x);
    redraw();
}

void ProgressView::setSecondPartColor(ui::Color c) {
    secondPartColor_ = c;
    redraw();
}

void ProgressView::draw(ui::DrawingContext& g) const {
    g.fillRect({0, 0, midx_, kHeight}, UIColor_myadditions::progressBarPart1Color());
    // With endx_ at or below midx_ there is no second part: 40 and 30 paint just the first 40
    // points and the gap.
    if (endx_ > midx_) g.fillRect({midx_, 0, endx_ - midx_, kHeight}, secondPartColor_);
    g.fillRect({midx_, 0, 1, kHeight}, ui::Color::whiteColor());
}
