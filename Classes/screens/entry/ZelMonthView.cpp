/*
 * Lays out one month as a fixed set of tiles that are filled again for each month instead of being
 * rebuilt. showDates gives the tiles their days in reading order and fits the view's height to the
 * weeks in use. The look-ups then search the tiles by day, kind or point, so they answer for the
 * month last shown.
 */
#include "Classes/screens/entry/ZelMonthView.h"

#include <cmath>

namespace {

constexpr int kColumns = 7;
// A 31-day month with 6 leading days needs 37 tiles, more than 5 rows hold.
constexpr int kRows = 6;

void addRowLine(ui::View& monthView, double y) {
    auto line = std::make_shared<ui::View>(ui::Rect{0, y, monthView.frame().width, 1});
    line->setBackgroundColor(ui::Color::white(0.85));
    // The line lies over the tiles' top edge and must let touches through to them.
    line->setUserInteractionEnabled(false);
    monthView.addSubview(line);
    monthView.bringSubviewToFront(line);
}

}  // namespace

ZelMonthView::ZelMonthView(ui::Rect frame) : View(frame) {
    setClipsToBounds(true);
    setBackgroundColor(ui::Color::whiteColor());
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            auto tile = std::make_shared<ZelTileView>(ui::Rect{ZelTileView::kWidth * column, ZelTileView::kHeight * row,
                                                               ZelTileView::kWidth, ZelTileView::kHeight});
            tileViews_[static_cast<std::size_t>(row * kColumns + column)] = tile;
            addSubview(tile);
        }
        addRowLine(*this, ZelTileView::kHeight * row);
    }
    addRowLine(*this, ZelTileView::kHeight * kRows);
}

void ZelMonthView::showDates(const std::vector<ZelDate>& mainDates, const std::vector<ZelDate>& leadingAdjacentDates,
                             const std::vector<ZelDate>& trailingAdjacentDates) {
    std::size_t k = 0;
    auto place = [&](const std::vector<ZelDate>& dates, bool adjacent) {
        for (const ZelDate& date : dates) {
            // Days beyond the 42 tiles are dropped.
            if (k >= tileViews_.size()) return;
            ZelTileView& tile = *tileViews_[k++];
            tile.resetState();
            tile.setDate(date);
            // Being a neighbour's day comes first: today, shown on the page of another month, gets
            // the adjacent type and not Today.
            tile.setType(adjacent         ? ZelTileView::AdjacentMonth
                         : date.isToday() ? ZelTileView::Today
                                          : ZelTileView::Plain);
        }
    };
    // The order matters: the leading days fill the first week up to day 1, which puts each date
    // under its weekday column.
    place(leadingAdjacentDates, true);
    place(mainDates, false);
    place(trailingAdjacentDates, true);
    // The rows out of use are clipped away; their tiles are cleared so that no look-up finds a day
    // of an earlier month there.
    for (std::size_t rest = k; rest < tileViews_.size(); ++rest) tileViews_[rest]->resetState();
    // Rounds up to whole weeks: 35 days give 41 / 7 = 5, and 36 would give 42 / 7 = 6.
    numWeeks_ = static_cast<unsigned>((k + kColumns - 1) / kColumns);
    sizeToFit();
    redraw();
}

std::shared_ptr<ZelTileView> ZelMonthView::todaysTileIfVisible() const {
    for (const auto& tile : tileViews_)
        if (tile->isToday()) return tile;
    return nullptr;
}

std::shared_ptr<ZelTileView> ZelMonthView::firstTileOfMonth() const {
    // Leading days sit in front, so with 5 of them this finds the tile at index 5.
    for (const auto& tile : tileViews_)
        if (!tile->belongsToAdjacentMonth()) return tile;
    return nullptr;
}

std::shared_ptr<ZelTileView> ZelMonthView::tileForDate(ZelDate date) const {
    for (const auto& tile : tileViews_)
        if (tile->date() == date) return tile;
    return nullptr;
}

std::shared_ptr<ZelTileView> ZelMonthView::tileAt(ui::Point point) const {
    // Checked first because a negative point would floor to row or column -1 and index outside the
    // array.
    if (point.x < 0 || point.y < 0) return nullptr;
    const int column = static_cast<int>(std::floor(point.x / ZelTileView::kWidth));
    const int row = static_cast<int>(std::floor(point.y / ZelTileView::kHeight));
    // Rows below the weeks in use count as no tile, though their tiles exist.
    if (column >= kColumns || row >= static_cast<int>(numWeeks_)) return nullptr;
    return tileViews_[static_cast<std::size_t>(row * kColumns + column)];
}

void ZelMonthView::markTilesForDates(const std::vector<TileInfo>& marks) {
    for (const auto& tile : tileViews_) {
        if (!tile->date()) continue;
        // The first mark for a day wins; a tile without a mark keeps its ring as it is.
        for (const TileInfo& mark : marks)
            if (mark.date == *tile->date()) {
                tile->setTileRingColor(mark.tileRingColor);
                tile->redraw();
                break;
            }
    }
}

void ZelMonthView::sizeToFit() {
    const ui::Rect f = frame();
    // The extra point leaves room for the line that closes the last week.
    setFrame({f.x, f.y, f.width, ZelTileView::kHeight * numWeeks_ + 1});
}
