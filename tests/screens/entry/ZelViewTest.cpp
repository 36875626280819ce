/*
 * Checks how ZelView lays out a month on each kind of device: weekday header, grid of day tiles
 * and the table beneath. Tests either build a view directly or let ZelTestDelegate make a screen
 * that holds one. They move the month on the shared ZelLogic and then call jumpToSelectedMonth()
 * so that the view shows it. Expected frames are written as plain numbers and have to change with
 * the layout.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Classes/ledger/core/Utilities.h"
#include "screens/entry/ZelTestDelegate.h"
#include "support/ScreenFixture.h"

namespace {

class ZelViewTest : public testenv::ScreenFixture {
protected:
    static void useLocale(const std::string& locale) { testenv::setDeviceLocale(locale); }
    testenv::ZelTestDelegate owner;
};

std::vector<std::string> headerTexts(const ZelView& view) {
    std::vector<std::string> texts;
    for (const auto& label : view.weekdayLabels()) texts.push_back(label->text());
    return texts;
}

TEST_P(ZelViewTest, TheHeaderAndEveryFirstRowStartOnTheLocalesFirstWeekday) {
    struct Case {
        const char* locale;
        std::vector<std::string> header;
    };
    const Case cases[] = {
        {"en_US", {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}},
        {"en_GB", {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // Set before the logic and the view are made, so that both start from this locale.
        useLocale(c.locale);
        // Declared before the view, which is given its address, so it outlives the view. Its own
        // logic and view stay null because makeScreen() is not called; the loop below moves the
        // month itself.
        testenv::ZelTestDelegate calendarOwner;
        auto logic = std::make_shared<ZelLogic>();
        ZelView view({0, 0, 320, 480}, &calendarOwner, logic);
        EXPECT_EQ(headerTexts(view), c.header);
        for (int month = 0; month < 12; ++month) {
            // Fetched anew on each pass, because the jump at the end of the loop can change the
            // front month's tiles.
            const auto& first = view.gridView()->frontMonthView()->tileViews().front();
            ASSERT_TRUE(first->date());
            EXPECT_EQ(logic->weekdayOrdinal(*first->date()), 1);
            EXPECT_EQ(Utilities::getLocaleTextFromNSDate(first->date()->NSDate(), "EEE"), c.header.front());
            logic->advanceToFollowingMonth();
            view.jumpToSelectedMonth();
        }
    }
}

TEST_P(ZelViewTest, TheGridTakesTheHeightOfItsWeeksAndTheTableFollowsIt) {
    show(owner.makeScreen({0, 0, 320, 480}, ZelDate::dateForDay(1, 2, 2026)));  // Sunday the 1st, 28 days
    const auto& grid = owner.view->gridView();
    EXPECT_EQ(grid->frontMonthView()->numWeeks(), 4u);
    // Each week adds 44 points, with 1 more for the month: 4 * 44 + 1 = 177 here, and 6 * 44 + 1 =
    // 265 for August below.
    EXPECT_EQ(grid->frontMonthView()->frame().height, 177);
    EXPECT_EQ(grid->frame().height, 177);
    EXPECT_EQ(grid->frame().width, 322);
    EXPECT_EQ(owner.view->tableView()->frame().y, 177);
    // The table gets what the grid leaves, 480 - 20 - 177 - 88 = 195, so a month with more weeks
    // makes it shorter.
    EXPECT_EQ(owner.view->tableView()->frame().height, 480 - 20 - 177 - 88);

    owner.logic->moveToMonthForDate(ZelDate::dateForDay(1, 8, 2026));  // Saturday the 1st: six weeks
    owner.view->jumpToSelectedMonth();
    EXPECT_EQ(grid->frontMonthView()->frame().height, 265);
    EXPECT_EQ(owner.view->tableView()->frame().y, 265);
}

TEST_P(ZelViewTest, TheWeekIsCentredWhereTheScreenIsWideEnough) {
    show(owner.makeScreen({0, 0, 768, 900}));
    // On a tablet or a screen at least 568 high the 320 wide week starts at (768 - 320) / 2 = 224;
    // on other devices it stays at the left edge.
    const double centred = ui::Device::isTablet() || ui::Device::screenSize().height >= 568 ? (768 - 320) / 2.0 : 0;
    EXPECT_EQ(owner.view->gridView()->frame().x, centred);
    EXPECT_EQ(owner.view->weekdayLabels().front()->frame().x, centred);
    EXPECT_EQ(owner.view->weekdayLabels().size(), 7u);
}

TEST_P(ZelViewTest, ACalendarWithoutOwnerOrLogicIsRefused) {
    EXPECT_THROW(ZelView({0, 0, 320, 480}, nullptr, std::make_shared<ZelLogic>(1)), std::invalid_argument);
    EXPECT_THROW(ZelView({0, 0, 320, 480}, &owner, nullptr), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, ZelViewTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
