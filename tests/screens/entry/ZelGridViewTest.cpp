/*
 * Shows the month grid with a test delegate as its owner and taps, drags and slides it under a
 * clock the tests control. The delegate records the days selected and the requests to change
 * month, and acceptsMoves decides whether it grants them. A month change starts a slide that moves
 * on with d.advance, so the tests can look at the grid before, during and after it. Tiles are
 * looked up by date, which also finds the grey days of neighbouring months.
 */
#include <gtest/gtest.h>

#include "Platform/foundation/Clock.h"
#include "Platform/ui/DrawingContext.h"
#include "screens/entry/ZelTestDelegate.h"
#include "support/ScreenFixture.h"

namespace {

// The ledger's clock reads Sunday 2026-12-13; weeks begin on Sunday.
class ZelGridViewTest : public testenv::ScreenFixture {
protected:
    // Without a month the grid opens on today's. A test may move the clock between two calls, so
    // ZelDate is initialized again before the screen is built.
    void open(std::optional<ZelDate> month = std::nullopt) {
        ZelDate::reInitialize();
        show(owner.makeScreen({0, 0, 320, 480}, month));
    }
    ZelGridView& grid() { return *owner.view->gridView(); }
    // The date, not the month on show, picks the tile: with December open, tile(30, 11) is the
    // grey 30 November in its first row.
    std::shared_ptr<ZelTileView> tile(unsigned day, unsigned month, unsigned year = 2026) {
        return d.find<ZelTileView>(ZelDate::dateForDay(day, month, year).description());
    }
    std::string selectedDay() { return grid().selectedDate() ? grid().selectedDate()->ledgerDate().text() : ""; }

    testenv::ZelTestDelegate owner;
};

TEST_P(ZelGridViewTest, TodayIsRedAndSelectedInItsMonthButGreyAmongANeighboursDays) {
    open();
    auto today = tile(13, 12);
    ASSERT_TRUE(today);
    EXPECT_TRUE(today->isToday());
    EXPECT_TRUE(today->isSelected());
    // Opening selects the first of the month and then today, so the owner hears of two days. In
    // the January case below today lies outside the month and the first is reported alone.
    EXPECT_EQ(owner.selected, (std::vector<std::string>{"2026-12-01", "2026-12-13"}));

    fnd::Clock::setManual(testenv::localTime(2026, 12, 30, 12));
    owner.selected.clear();
    open(ZelDate::dateForDay(1, 1, 2027));  // January 2027 opens with 27 to 31 December
    auto greyToday = tile(30, 12);
    ASSERT_TRUE(greyToday);
    EXPECT_EQ(greyToday->type(), ZelTileView::AdjacentMonth);
    EXPECT_FALSE(greyToday->isSelected());
    EXPECT_EQ(owner.selected, std::vector<std::string>{"2027-01-01"});
}

TEST_P(ZelGridViewTest, AGreyDayOfTheNextMonthMovesThereOrIsSelectedInPlaceWhenRefused) {
    open();  // December 2026 closes with 1 and 2 January
    // The owner is still asked for the next month but stays in December, so the tapped day is
    // selected on its grey tile.
    owner.acceptsMoves = false;
    ASSERT_TRUE(d.tap(*tile(2, 1, 2027)));
    EXPECT_EQ(owner.followingAsked, 1);
    EXPECT_EQ(selectedDay(), "2027-01-02");
    EXPECT_EQ(owner.logic->baseDate().month(), 12u);
    EXPECT_EQ(grid().highlightedTile(), nullptr);

    owner.acceptsMoves = true;
    owner.selected.clear();
    ASSERT_TRUE(d.tap(*tile(2, 1, 2027)));
    EXPECT_EQ(owner.logic->baseDate().month(), 1u);
    EXPECT_TRUE(grid().transitioning());
    // The move first selects the new month's first day, then the tapped one. The selection ends on
    // January's own tile for the 2nd, not on the grey one that was tapped in December.
    EXPECT_EQ(owner.selected, (std::vector<std::string>{"2027-01-01", "2027-01-02"}));
    EXPECT_FALSE(grid().selectedTile()->belongsToAdjacentMonth());
    EXPECT_EQ(grid().frontMonthView()->tileForDate(ZelDate::dateForDay(2, 1, 2027)), grid().selectedTile());

    // A grey day of the previous month during the slide: the owner refuses, the day is selected in place.
    ASSERT_TRUE(d.tap(*grid().frontMonthView()->tileForDate(ZelDate::dateForDay(31, 12, 2026))));
    // acceptsMoves is still true at this point; the slide under way is what keeps the grid in
    // January.
    EXPECT_EQ(owner.previousAsked, 1);
    EXPECT_EQ(owner.logic->baseDate().month(), 1u);
    EXPECT_EQ(selectedDay(), "2026-12-31");
}

TEST_P(ZelGridViewTest, ASlideTakesHalfASecondAndMovesASharedWeekAsOneRow) {
    open();
    const auto outgoing = grid().frontMonthView();
    owner.showFollowingMonth();  // January 2027 shares the week of 27 December with December
    const auto incoming = grid().frontMonthView();
    ASSERT_NE(incoming, outgoing);
    EXPECT_TRUE(grid().transitioning());
    // Rows are 44 high, so December takes 5 * 44 + 1 = 221 and January starts one row higher, at
    // 177, where its first week covers December's last.
    EXPECT_EQ(incoming->frame().y, 5 * 44.0 + 1 - 44);  // below December's five weeks, less the shared one
    d.advance(0.25);
    EXPECT_GT(incoming->frame().y, 0);
    EXPECT_LT(incoming->frame().y, 5 * 44.0 + 1 - 44);
    owner.showFollowingMonth();  // ignored while sliding
    EXPECT_EQ(owner.logic->baseDate().month(), 1u);
    // 0.25 and 0.3 make 0.55 seconds, just past the half second a slide takes.
    d.advance(0.3);
    EXPECT_FALSE(grid().transitioning());
    EXPECT_EQ(incoming->frame().y, 0);
    EXPECT_TRUE(outgoing->isHidden());
    EXPECT_EQ(grid().frame().height, incoming->frame().height);
    EXPECT_EQ(owner.view->tableView()->frame().y, grid().frame().height);
    EXPECT_EQ(selectedDay(), "2027-01-01");

    owner.showPreviousMonth();  // back to December, which starts above the shared week
    // December's fifth row lies on January's first, which puts its top four rows above the grid:
    // -4 * 44 = -176.
    EXPECT_EQ(grid().frontMonthView()->frame().y, -(5 - 1) * 44.0);
    d.advance(0.6);
    EXPECT_EQ(grid().frontMonthView()->frame().y, 0);
    EXPECT_EQ(owner.logic->baseDate().month(), 12u);
}

TEST_P(ZelGridViewTest, AFingerDraggedAcrossTheMonthSelectsEachDayAndOnlyHighlightsGreyDays) {
    open();
    owner.selected.clear();
    // Columns are 46 wide, so 3 * 46 carries the finger three days on; the starting day counts
    // too, which makes four selections.
    ASSERT_TRUE(d.pan(*tile(6, 12), 3 * 46, 0));  // Sunday the 6th to Wednesday the 9th
    EXPECT_EQ(owner.selected, (std::vector<std::string>{"2026-12-06", "2026-12-07", "2026-12-08", "2026-12-09"}));

    // From a grey day of November into December: the grey day is only highlighted.
    owner.selected.clear();
    ASSERT_TRUE(d.pan(*tile(30, 11), 2 * 46, 0));
    EXPECT_EQ(owner.selected, (std::vector<std::string>{"2026-12-01", "2026-12-02"}));
    // Unlike a tap, a drag that starts on a grey day does not ask the owner to change month.
    EXPECT_EQ(owner.previousAsked, 0);
    EXPECT_EQ(grid().highlightedTile(), nullptr);
}

TEST_P(ZelGridViewTest, MarksRingTheirDaysWhereverTheyAreShown) {
    open();
    grid().markTilesForDates({{TileInfo::Red, ZelDate::dateForDay(2, 12, 2026)},
                              {TileInfo::Blue, ZelDate::dateForDay(20, 12, 2026)},
                              {TileInfo::Green, ZelDate::dateForDay(2, 1, 2027)},
                              {TileInfo::Red, ZelDate::dateForDay(20, 12, 2026)}});
    EXPECT_EQ(tile(2, 12)->tileRingColor(), TileInfo::Red);
    EXPECT_EQ(tile(20, 12)->tileRingColor(), TileInfo::Blue);  // the first mark of a day wins
    EXPECT_EQ(tile(2, 1, 2027)->tileRingColor(), TileInfo::Green);
    EXPECT_EQ(tile(3, 12)->tileRingColor(), TileInfo::None);

    // Draws a tile into a recording context and lists the operations in painting order, so the
    // first name is the bottom layer.
    auto ops = [](const ZelTileView& t) {
        ui::DrawingContext g;
        t.draw(g);
        std::vector<std::string> names;
        for (const auto& c : g.commands()) names.push_back(c["op"].asString());
        return names;
    };
    EXPECT_EQ(ops(*tile(2, 12)), (std::vector<std::string>{"text", "image"}));
    EXPECT_EQ(ops(*tile(13, 12)), (std::vector<std::string>{"ellipse", "text"}));  // selected today

    owner.showFollowingMonth();  // a slide resets the tiles the new month shows
    // Marks do not carry over to the month slid in; they have to be set again after a change of
    // month.
    EXPECT_EQ(grid().frontMonthView()->tileForDate(ZelDate::dateForDay(2, 1, 2027))->tileRingColor(), TileInfo::None);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, ZelGridViewTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
