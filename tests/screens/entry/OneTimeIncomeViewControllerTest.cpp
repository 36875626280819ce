/*
 * Checks the monthly income list: how entries form sections, which month is shown and summed, how
 * a row's notes are cut, and how the list leads to the entry form, recurring income and the chart.
 * Tests insert Income rows straight into the database and then open the screen, which lands on
 * December 2026. Rows inserted while it is open show up only after the list reads the month again.
 */
#include <gtest/gtest.h>

#include "Classes/screens/entry/AddOneTimeIncomeViewController.h"
#include "Classes/screens/entry/IncomeCell.h"
#include "Classes/screens/entry/OneTimeIncomeViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenName.h"

namespace {

using namespace entrytest;

class OneTimeIncomeViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        useHome("USD", "en_US");
        // The list state is reached through the class, not through one screen, so without this
        // reset a test could start with the sort order or month that the one before it left.
        OneTimeIncomeViewController::listState() = {};
    }
    std::shared_ptr<OneTimeIncomeViewController> open() {
        list = ScreenCatalogue::open<OneTimeIncomeViewController>("OneTimeIncomeViewController");
        nav = ui::NavigationController::withRoot(list);
        show(nav);
        d.layout();
        return list;
    }
    // The currency columns are left out and stay NULL, which the screen reads as the home
    // currency. Tests that need a foreign amount update the row afterwards.
    static void add(const char* date, const char* name, double amount, const char* notes, int device = 0) {
        exec(fnd::sql("INSERT INTO Income (date, name, amount, notes, deviceIdKey) VALUES (%@, %@, %f, %@, %d);", date,
                      name, amount, notes, device));
    }
    // Each section's first entry's name or date with the notes of its rows, as "caption: a b".
    std::vector<std::string> sections() const {
        std::vector<std::string> out;
        for (const auto& section : list->items()) {
            // Sort order 1 groups by date, otherwise the caption is the name. front() needs each
            // section to hold at least one entry.
            std::string line = (list->sortOrder() == 1 ? section.front().date : section.front().name) + ":";
            for (const auto& income : section) line += " " + income.notes;
            out.push_back(line);
        }
        return out;
    }
    std::shared_ptr<OneTimeIncomeViewController> list;
    std::shared_ptr<ui::NavigationController> nav;
};

using OneTimeIncomeViewControllerOnPhoneTest = testenv::OnPhone<OneTimeIncomeViewControllerTest>;

TEST_F(OneTimeIncomeViewControllerOnPhoneTest, SectionsByDescriptionAndByDateWithMonthStepping) {
    // December adds up to 1000 + 300 + 50 + 10 = 1360, and Salary's share to 1000 + 10 = 1010; the
    // 900 of November must stay out of both. The two entries of the 5th are inserted with device 2
    // before device 1, so that ordering by device differs from the order of insertion.
    add("2026-12-05", "Salary", 1000, "dec", 2);
    add("2026-12-02", "Rent in", 300, "flat");
    add("2026-12-05", "Bonus", 50, "b", 1);
    add("2026-11-28", "Salary", 900, "nov");
    add("2026-12-20", "Salary", 10, "late");
    open();
    EXPECT_EQ(list->navigationItem().title(), "Income");
    EXPECT_EQ(list->titleView()->label()->text(), "Dec 2026");
    EXPECT_EQ(list->titleView()->label2()->text(), "$1,360.00");
    // Within Salary the 5th comes before the 20th although its device number is higher: the device
    // plays no part ahead of the date.
    EXPECT_EQ(sections(), (std::vector<std::string>{"Bonus: b", "Rent in: flat", "Salary: dec late"}));
    EXPECT_EQ(list->myTableView()->numberOfRowsInSection(0), 1) << "the first section starts open";
    EXPECT_EQ(list->myTableView()->numberOfRowsInSection(2), 0);
    EXPECT_TRUE(d.exists("$1,010.00")) << "Salary's header total";

    ASSERT_TRUE(d.selectSegment("sortOrder", 1));
    EXPECT_EQ(sections(), (std::vector<std::string>{"2026-12-20: late", "2026-12-05: b dec", "2026-12-02: flat"}))
        << "newest day first, a day's entries by device";
    ASSERT_TRUE(d.tap(*list->titleView()->prevButton()));
    EXPECT_EQ(list->titleView()->label()->text(), "Nov 2026");
    EXPECT_EQ(sections(), (std::vector<std::string>{"2026-11-28: nov"}));
    ASSERT_TRUE(d.tap(*list->titleView()->nextButton()));
    // The first tap returns to December and this one goes on to January, which has no entries.
    ASSERT_TRUE(d.tap(*list->titleView()->nextButton()));
    EXPECT_TRUE(list->items().empty());
    // The table keeps one section even when items() is empty, so its section count cannot be taken
    // as the size of items().
    EXPECT_EQ(list->myTableView()->numberOfSections(), 1);
    EXPECT_TRUE(d.exists("No income"));
    EXPECT_EQ(list->titleView()->label2()->text(), "$0.00");
    // Far more steps than the list allows: displayMonth has to stop at 24 however often the button
    // is pressed.
    for (int i = 0; i < 100; ++i) list->rightButtonPressed();
    EXPECT_EQ(list->displayMonth, 24);
}

TEST_P(OneTimeIncomeViewControllerTest, ARowShowsDateAndNotesCutAfter25Characters) {
    add("2026-12-05", "Salary", 1000, "1234567890123456789012345");
    add("2026-12-06", "Salary", 1, "12345678901234567890123456");
    // The amount of 1000 picks out the first row only. The row must go on showing amount and not
    // the 900 in currencyAmount.
    exec("UPDATE Income SET currency = 'EUR', currencyAmount = '900' WHERE amount = 1000;");
    open();
    auto first = std::dynamic_pointer_cast<IncomeCell>(list->myTableView()->cellForRow({0, 0}));
    auto second = std::dynamic_pointer_cast<IncomeCell>(list->myTableView()->cellForRow({0, 1}));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->label1()->text(), "Salary");
    EXPECT_EQ(first->label2()->text(), "$1,000.00") << "the home amount";
    EXPECT_EQ(first->label3()->text(), "12/5/26 1234567890123456789012345");
    // The 26th character is dropped, so both rows end in the same 25 characters of notes.
    EXPECT_EQ(second->label3()->text(), "12/6/26 1234567890123456789012345");
}

// The cut counts characters: an accent at the 25th place stays whole, and CJK notes (three bytes a
// character) shorter than 25 characters are shown whole.
TEST_P(OneTimeIncomeViewControllerTest, NotesAreCutByCharactersNeverInsideOne) {
    // "Remboursement mutuelle " is 23 characters, so the d is the 24th and the é the 25th. In
    // UTF-8 the é takes two bytes, and a cut after 25 bytes would fall between them.
    add("2026-12-05", "Mutuelle", 12, "Remboursement mutuelle décembre");
    // These 14 characters take 42 bytes, so a limit counted in bytes would shorten them. The emoji
    // below take four bytes each and still count as one character apiece.
    add("2026-12-06", "Mutuelle", 34, "東京で買った新しい家具の代金");
    add("2026-12-07", "Mutuelle", 56, "🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠");
    open();
    std::vector<std::string> shown;
    for (int row = 0; row < 3; ++row) {
        auto cell = std::dynamic_pointer_cast<IncomeCell>(list->myTableView()->cellForRow({0, row}));
        ASSERT_TRUE(cell);
        shown.push_back(cell->label3()->text());
    }
    EXPECT_EQ(shown,
              (std::vector<std::string>{"12/5/26 Remboursement mutuelle dé", "12/6/26 東京で買った新しい家具の代金",
                                        "12/7/26 🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠🏠"}));
}

// A row opens the form on its entry; the form's answer closes it and YES reads the cycle again.
TEST_F(OneTimeIncomeViewControllerOnPhoneTest, RowsOpenTheIncomeFormAndASaveReadsTheCycleAgain) {
    add("2026-12-05", "Salary", 1000, "");
    open();
    ASSERT_TRUE(d.selectRow(ui::IndexPath{0, 0}));
    auto form = std::dynamic_pointer_cast<AddOneTimeIncomeViewController>(nav->topViewController());
    ASSERT_TRUE(form && form->oneTimeIncome);
    EXPECT_EQ(form->oneTimeIncome->currency, "USD") << "a NULL currency reads as the home currency";
    EXPECT_EQ(form->delegate, list.get());
    // NO only closes the form, while the YES further down also makes the list read its entries
    // again.
    list->viewController(*form, false, {});
    EXPECT_EQ(nav->topViewController(), list);
    list->addButtonPressed();
    form = std::dynamic_pointer_cast<AddOneTimeIncomeViewController>(nav->topViewController());
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->oneTimeIncome);
    // Written straight to the database while the form is open, so the list can learn of it only by
    // reading again.
    add("2026-12-06", "Gift", 5, "");
    list->viewController(*form, true, {});
    EXPECT_EQ(list->items().size(), 2u);
}

TEST_P(OneTimeIncomeViewControllerTest, TheToolbarOpensRecurringIncomeAndTheChart) {
    open();
    ASSERT_TRUE(d.tap("Recurring"));
    EXPECT_EQ(testenv::screenName(nav->topViewController().get()), "RecurringIncomeViewController");
    ASSERT_TRUE(d.back());
    ASSERT_TRUE(d.tap("Chart"));
    EXPECT_EQ(testenv::screenName(nav->topViewController().get()), "IncomeChartsViewController");
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, OneTimeIncomeViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
