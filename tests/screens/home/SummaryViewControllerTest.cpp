/*
 * Checks the quick summary screen, which has one section each for the day, week, month and year
 * and shows income and expenses in a single row per section. The fixture prepares the palette and
 * a subcategory; a test then records entries, sets the current date where it matters and opens the
 * screen. Headers are read through the static headerText, and amounts from the laid-out cells. The
 * order matters, since the figures are those of the ledger and the date at the time the screen is
 * opened or updated.
 */
#include <gtest/gtest.h>

#include "Classes/screens/home/SummaryCell.h"
#include "Classes/screens/home/SummaryViewController.h"
#include "Classes/screens/look/PaletteColors.h"
#include "HomeLedger.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"

namespace {

using namespace homeledger;

class SummaryViewControllerTest : public testenv::ScreenFixture {
protected:
    // The base comes first because the subcategory is written to the ledger it prepares. The
    // palette is filled before a screen exists, and the colour checks below read the same table.
    void SetUp() override {
        ScreenFixture::SetUp();
        setUpPaletteColors();
        subCat = addSubCategory();
    }
    // Builds a new screen on every call, so a test can change the date and call it again without
    // carrying over old figures.
    void open() {
        summary = std::make_shared<SummaryViewController>();
        show(ui::NavigationController::withRoot(summary));
        d.layout();
    }
    // Income and expenses of a section as the row shows them.
    std::pair<std::string, std::string> totals(int section) {
        d.layout();
        auto cell = std::dynamic_pointer_cast<SummaryCell>(summary->tableView()->cellForRow({section, 0}));
        // An expectation and not an assertion, because gtest's fatal checks need a function that
        // returns void. The empty pair returned below then fails the caller's comparison too.
        EXPECT_NE(cell, nullptr);
        if (!cell) return {};
        EXPECT_EQ(cell->label1()->text(), "Income");
        EXPECT_EQ(cell->label3()->text(), "Expenses");
        return {cell->label2()->text(), cell->label4()->text()};
    }

    std::shared_ptr<SummaryViewController> summary;
    int subCat = 0;
};

TEST_P(SummaryViewControllerTest, DayWeekMonthAndYear) {
    setSettings("monthlyCycleStart = 15");  // the month row still covers the calendar month
    // Each amount is twice the one before, so a sum shows exactly which days went into it.
    // December gives 10 + 20 + 40 + 80 = 150, and the year adds the 160 of November for 310. The
    // 320 falls in 2027 and stays out.
    for (const auto& [date, amount] : std::vector<std::pair<const char*, double>>{{"2026-12-07", 10},
                                                                                  {"2026-12-13", 20},
                                                                                  {"2026-12-14", 40},
                                                                                  {"2026-12-21", 80},
                                                                                  {"2026-11-30", 160},
                                                                                  {"2027-01-04", 320}})
        addExpense(subCat, date, amount);
    addExpense(subCat, "2026-12-13", 1000, false);  // a split's master row counts through its parts
    // Income adds up to 5 + 7 = 12 for December, and to 23 for the year with the 11 from January.
    addIncome("2026-12-13", 5);
    addIncome("2026-12-01", 7);
    addIncome("2026-01-02", 11);

    struct Case {
        int day;
        const char* dayHeader;
        const char* weekHeader;
        std::pair<std::string, std::string> today, week;
    };
    // Seen from the 13th, the week holds the 7th and the 13th, 10 + 20 = 30. Seen from the 14th,
    // it holds just the 40, as the 80 of the 21st falls in the following week.
    const Case cases[] = {
        // A Sunday: the week is the six days before and today.
        {13, "Day: Dec 13, 2026", "Week: Dec 07 - Dec 13", {"$5.00", "$20.00"}, {"$5.00", "$30.00"}},
        // A Monday: today to the coming Sunday.
        {14, "Day: Dec 14, 2026", "Week: Dec 14 - Dec 20", {"$0.00", "$40.00"}, {"$0.00", "$40.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        // Must come before open(), which lays out the rows for the current date.
        setToday(2026, 12, c.day);
        open();
        EXPECT_EQ(SummaryViewController::headerText(0), c.dayHeader);
        EXPECT_EQ(SummaryViewController::headerText(1), c.weekHeader);
        EXPECT_EQ(SummaryViewController::headerText(2), "Month: December 2026");
        EXPECT_EQ(SummaryViewController::headerText(3), "Year: 2026");
        EXPECT_TRUE(d.exists(c.weekHeader));
        EXPECT_EQ(totals(0), c.today);
        EXPECT_EQ(totals(1), c.week);
        EXPECT_EQ(totals(2), (std::pair<std::string, std::string>{"$12.00", "$150.00"}));
        EXPECT_EQ(totals(3), (std::pair<std::string, std::string>{"$23.00", "$310.00"}));
    }
}

TEST_P(SummaryViewControllerTest, AnEmptyLedgerShowsZerosAndRowsFollowTheLedger) {
    open();
    EXPECT_EQ(d.title(), "Quick Summary");
    for (int section = 0; section < 4; ++section)
        EXPECT_EQ(totals(section), (std::pair<std::string, std::string>{"$0.00", "$0.00"}));
    auto cell = std::dynamic_pointer_cast<SummaryCell>(summary->tableView()->cellForRow({0, 0}));
    EXPECT_EQ(cell->label2()->textColor(), paletteColors[2]);
    EXPECT_EQ(cell->label4()->textColor(), paletteColors[3]);
    EXPECT_EQ(cell->label2()->frame().x, cell->contentView()->bounds().width - 220);
    // The rows are for reading: a tap on one is not taken.
    EXPECT_FALSE(d.selectRow(ui::IndexPath{0, 0}));

    // Dated 2026-12-13 and expected in the day section without a call to setToday, so the test
    // relies on the fixture's date being that day.
    addExpense(subCat, "2026-12-13", 9);
    // The screen stays open and is told to read the ledger again, in contrast to the other test,
    // which reopens it.
    summary->updateView();
    EXPECT_EQ(totals(0).second, "$9.00");
    // Phones carry the side menu's button; tablets open the summary in a popover without it.
    EXPECT_EQ(d.exists("Menu"), kind() != ui::DeviceKind::Tablet);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, SummaryViewControllerTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
