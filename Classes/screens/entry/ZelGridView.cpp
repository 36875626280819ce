/*
 * Shows one month of days, turns touches into selected dates and animates the change to another
 * month. The logic must already stand on the new month when a slide is called, since the slide
 * reads its three day lists into the back view. The two views swap roles as the slide starts, not
 * as it ends, so touches, marks and look-ups reach the new month while it is still moving. Tile
 * touches all run through touchMoved and touchEnded, and selections through setSelectedTile, which
 * tells the delegate.
 */
#include "Classes/screens/entry/ZelGridView.h"

#include <algorithm>
#include <cmath>

#include "Classes/screens/look/ImageCache.h"
#include "Platform/foundation/Clock.h"
#include "Platform/ui/DrawingContext.h"

namespace {

// A half-second slide takes about 15 ticks at this rate.
constexpr double kFrameInterval = 1.0 / 30;

void setTop(ui::View& view, double top) {
    ui::Rect f = view.frame();
    f.y = top;
    view.setFrame(f);
}

double bottomOf(const ui::View& view) { return view.frame().y + view.frame().height; }

}  // namespace

// The width passed in is ignored for kWidth. The delegate may already be called from in here, with
// day 1 and then with today, before the owner holds a pointer to the grid.
ZelGridView::ZelGridView(ui::Rect frame, std::shared_ptr<ZelLogic> logic, ZelViewDelegate* delegate)
    : View({frame.x, frame.y, kWidth, frame.height}), logic_(std::move(logic)), delegate_(delegate) {
    // During a slide the month views reach above or below the grid, and clipping hides those
    // parts.
    setClipsToBounds(true);
    frontMonthView_ = std::make_shared<ZelMonthView>(ui::Rect{0, 0, kWidth, frame.height});
    backMonthView_ = std::make_shared<ZelMonthView>(ui::Rect{0, 0, kWidth, frame.height});
    backMonthView_->setHidden(true);
    connectTouches(*frontMonthView_);
    connectTouches(*backMonthView_);
    addSubview(backMonthView_);
    addSubview(frontMonthView_);
    // The jump lands without a timer, which matters here: weak_from_this is still empty inside a
    // constructor.
    jumpToSelectedMonth();
    selectTodayIfVisible();
}

ZelGridView::~ZelGridView() {
    if (timer_) timer_->invalidate();
}

void ZelGridView::connectTouches(ZelMonthView& monthView) {
    for (const auto& tile : monthView.tileViews())
        tile->setTouches(
            {.tapped =
                 [this](ZelTileView& t) {
                     // A tap is replayed as a press and a lift at the tile's centre, so it follows
                     // the same path as a drag.
                     const ui::Point at =
                         t.convertToAncestor({ZelTileView::kWidth / 2, ZelTileView::kHeight / 2}, this);
                     touchMoved(at);
                     touchEnded(at);
                 },
             .dragged =
                 [this](ZelTileView& t, ui::Point translation, ui::GestureState state) {
                     const ui::Point start =
                         t.convertToAncestor({ZelTileView::kWidth / 2, ZelTileView::kHeight / 2}, this);
                     const ui::Point end{start.x + translation.x, start.y + translation.y};
                     if (state == ui::GestureState::Began) {
                         touchMoved(start);
                     } else if (state == ui::GestureState::Changed) {
                         // The finger passes over every tile between the two points.
                         const double length = std::hypot(translation.x, translation.y);
                         // One step for every 10 points or part of them: a translation of (30, 40)
                         // is 50 long and gives 5 steps of (6, 8). The minimum of 1 still reports
                         // the start point when the finger has not moved.
                         const int steps = std::max(1, static_cast<int>(std::ceil(length / 10)));
                         for (int i = 1; i <= steps; ++i)
                             touchMoved({start.x + translation.x * i / steps, start.y + translation.y * i / steps});
                     } else if (state == ui::GestureState::Ended) {
                         touchEnded(end);
                     } else {
                         // A drag that ends in another way asks for no month; a day it already
                         // selected stays selected.
                         setHighlightedTile(nullptr);
                     }
                 }});
}

std::shared_ptr<ZelTileView> ZelGridView::tileAt(ui::Point point) const {
    // The front view is away from the grid's top during a slide, so the point is first moved into
    // that view's own coordinates.
    const ui::Rect f = frontMonthView_->frame();
    return frontMonthView_->tileAt({point.x - f.x, point.y - f.y});
}

void ZelGridView::touchMoved(ui::Point point) {
    auto tile = tileAt(point);
    // Off the weeks shown, or on a tile without a day, selection and highlight stay as they were.
    if (!tile || !tile->date()) return;
    if (tile->belongsToAdjacentMonth()) {
        // A neighbouring day is just highlighted while the finger is down; the month changes on
        // lifting, so dragging across the edge rows does not leaf through months.
        setHighlightedTile(tile);
    } else {
        setHighlightedTile(nullptr);
        setSelectedTile(tile);
    }
}

void ZelGridView::touchEnded(ui::Point point) {
    auto tile = tileAt(point);
    if (tile && tile->date()) {
        if (tile->belongsToAdjacentMonth()) {
            const ZelDate date = *tile->date();
            if (delegate_) {
                // baseDate is the first of the month, so the sign decides: from 1 March 2024, 2
                // April gives 20240402 - 20240301 = 101, and 29 February gives -72.
                if (date.compare(logic_->baseDate()) > 0)
                    delegate_->showFollowingMonth();
                else
                    delegate_->showPreviousMonth();
            }
            // The owner may have moved to that month: select the day where it is shown now.
            auto shown = frontMonthView_->tileForDate(date);
            // If the owner slid, the front view is already the new month and the slide has
            // selected its day 1. Lifting on 2 April in March then reports 1 April first and 2
            // April second. If the day is not found in front, the touched tile itself is selected.
            setSelectedTile(shown ? shown : tile);
        } else {
            setSelectedTile(tile);
        }
    }
    setHighlightedTile(nullptr);
}

void ZelGridView::setSelectedTile(const std::shared_ptr<ZelTileView>& tile) {
    // Moving within one tile therefore does not report its date again.
    if (tile == selectedTile_) return;
    if (selectedTile_) selectedTile_->setSelected(false);
    selectedTile_ = tile;
    // Clearing the selection is not reported to the delegate.
    if (!tile) return;
    tile->setSelected(true);
    // Told last, so selectedDate already answers the new day inside the callback.
    if (delegate_ && tile->date()) delegate_->didSelectDate(*tile->date());
}

void ZelGridView::setHighlightedTile(const std::shared_ptr<ZelTileView>& tile) {
    if (tile == highlightedTile_) return;
    if (highlightedTile_) highlightedTile_->setHighlighted(false);
    highlightedTile_ = tile;
    if (tile) tile->setHighlighted(true);
}

void ZelGridView::slideUp() { slide(Slide::Up); }
void ZelGridView::slideDown() { slide(Slide::Down); }
void ZelGridView::jumpToSelectedMonth() { slide(Slide::None); }

void ZelGridView::selectTodayIfVisible() {
    if (auto today = frontMonthView_->todaysTileIfVisible()) setSelectedTile(today);
}

void ZelGridView::slide(Slide direction) {
    // Landing first frees the back view for reuse and stops the old timer before motion_ is
    // overwritten.
    if (timer_) finishSlide();  // a slide still running lands at once
    transitioning_ = true;
    // Must come before the positions are worked out: it sets the back view's week count and
    // height, which backStart and heightTo read.
    backMonthView_->showDates(logic_->daysInSelectedMonth(), logic_->daysInFinalWeekOfPreviousMonth(),
                              logic_->daysInFirstWeekOfFollowingMonth());
    // Whether the new month shares a week with the one on screen: that week moves as one row.
    const bool keepOneRow = direction == Slide::Up     ? !logic_->daysInFinalWeekOfPreviousMonth().empty()
                            : direction == Slide::Down ? !logic_->daysInFirstWeekOfFollowingMonth().empty()
                                                       : false;
    const double shared = keepOneRow ? ZelTileView::kHeight : 0;
    double backStart = 0;
    // Leaving a 5-week month with a shared week, the new view starts one tile height above the old
    // bottom edge, so its first row lies on the old last row. Going down, a 5-week month starts 4
    // tile heights above the top, its last row on the old first one.
    if (direction == Slide::Up) backStart = bottomOf(*frontMonthView_) - shared;
    if (direction == Slide::Down)
        backStart = -(static_cast<double>(backMonthView_->numWeeks()) - (keepOneRow ? 1 : 0)) * ZelTileView::kHeight;
    backMonthView_->setHidden(false);
    setTop(*backMonthView_, backStart);

    // Recorded before the swap, while front still means the outgoing month. Both views travel the
    // same distance, which keeps the shared row together.
    motion_ = {.startTime = fnd::Clock::now(),
               .outgoingFrom = frontMonthView_->frame().y,
               .outgoingTo = -backStart,
               .incomingFrom = backStart,
               .heightFrom = frame().height,
               .heightTo = backMonthView_->frame().height};
    std::swap(frontMonthView_, backMonthView_);
    bringSubviewToFront(frontMonthView_);

    if (direction == Slide::None) {
        finishSlide();
    } else {
        // The timer holds the grid weakly, so a running slide does not keep it alive.
        std::weak_ptr<View> self = weak_from_this();
        timer_ = fnd::RunLoop::main().scheduleTimer(kFrameInterval, true, [self](fnd::Timer&) {
            if (auto grid = std::static_pointer_cast<ZelGridView>(self.lock())) grid->animateStep();
        });
    }
    // Comes after the swap, so this is day 1 of the new month, selected while the slide is still
    // under way.
    if (auto first = frontMonthView_->firstTileOfMonth()) setSelectedTile(first);
}

void ZelGridView::animateStep() {
    // Progress follows the clock, not the number of ticks, so a late tick skips ahead instead of
    // lengthening the slide: 0.125 s after the start is 0.25 of the way.
    const double progress = std::clamp((fnd::Clock::now() - motion_.startTime) / kSlideSeconds, 0.0, 1.0);
    // The tolerance lets a reading that rounding leaves just short of the end count as finished.
    if (progress >= 1 - 1e-9) {
        finishSlide();
        return;
    }
    auto at = [progress](double from, double to) { return from + (to - from) * progress; };
    setTop(*backMonthView_, at(motion_.outgoingFrom, motion_.outgoingTo));
    setTop(*frontMonthView_, at(motion_.incomingFrom, 0));
    setGridHeight(at(motion_.heightFrom, motion_.heightTo));
}

void ZelGridView::finishSlide() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    // Sets the end positions outright, so a slide cut short lands where a full one does.
    setTop(*backMonthView_, motion_.outgoingTo);
    setTop(*frontMonthView_, 0);
    setGridHeight(motion_.heightTo);
    backMonthView_->setHidden(true);
    // Cleared after the height is set, so the frame observer still sees transitioning() as true on
    // that last change.
    transitioning_ = false;
}

void ZelGridView::setGridHeight(double height) {
    ui::Rect f = frame();
    // Between months of equal week counts the height stays the same and the observer is not
    // called.
    if (f.height == height) return;
    f.height = height;
    setFrame(f);
    if (frameObserver_) frameObserver_();
}

void ZelGridView::markTilesForDates(const std::vector<TileInfo>& marks) { frontMonthView_->markTilesForDates(marks); }

std::optional<ZelDate> ZelGridView::selectedDate() const {
    if (!selectedTile_) return std::nullopt;
    return selectedTile_->date();
}

void ZelGridView::sizeToFit() { setGridHeight(frontMonthView_->frame().height); }

void ZelGridView::draw(ui::DrawingContext& g) const {
    const ui::Rect b = bounds();
    if (auto background = ImageCache::getImage("zel_grid_background.png")) g.image(*background, b);
    g.fillRect({0, b.height - 1, b.width, 1}, ui::Color{0.63, 0.65, 0.68, 1});
}
