#pragma once
// The 42 tiles of one month of the calendar, six rows of seven, made once and reused for every
// month the view shows; only the rows in use are seen (the view clips to its height) and the tiles
// of the others hold no day.
#include <array>
#include <memory>
#include <vector>

#include "Classes/screens/entry/TileInfo.h"
#include "Classes/screens/entry/ZelTileView.h"

class ZelMonthView : public ui::View {
public:
    static constexpr int kTiles = 42;

    explicit ZelMonthView(ui::Rect frame);

    // Leading and trailing dates are drawn as days of the neighbouring months.
    void showDates(const std::vector<ZelDate>& mainDates, const std::vector<ZelDate>& leadingAdjacentDates,
                   const std::vector<ZelDate>& trailingAdjacentDates);
    std::shared_ptr<ZelTileView> todaysTileIfVisible() const;
    std::shared_ptr<ZelTileView> firstTileOfMonth() const;
    std::shared_ptr<ZelTileView> tileForDate(ZelDate date) const;
    // The tile under `point` (in this view's coordinates) among the rows in use, or nullptr.
    std::shared_ptr<ZelTileView> tileAt(ui::Point point) const;
    // Each tile takes the ring of the first mark of its date; the others keep theirs.
    void markTilesForDates(const std::vector<TileInfo>& marks);
    // Height 44 × the weeks in use + 1.
    void sizeToFit();
    unsigned numWeeks() const { return numWeeks_; }
    const std::array<std::shared_ptr<ZelTileView>, kTiles>& tileViews() const { return tileViews_; }

private:
    unsigned numWeeks_ = 0;
    std::array<std::shared_ptr<ZelTileView>, kTiles> tileViews_;
};
