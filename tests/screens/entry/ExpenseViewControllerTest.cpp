/*
 * Drives the expense list as a person would, from its sections, month steps and toolbar to the
 * expense form and back. Expenses are stored first, then open() puts a new list at the root of a
 * navigation controller, and sections() condenses what it loaded into strings to compare. Sort
 * order and open sections live in the static listState(), which outlasts a screen, while the month
 * shown belongs to the screen. Expected captions rest on a today in December 2026.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/screens/entry/ExpenseViewCell.h"
#include "Classes/screens/entry/ExpenseViewController.h"
#include "Classes/screens/home/ChartsViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/BudgetNavBarView.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/Clock.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/web/ScreenInput.h"
#include "Platform/web/ScreenSnapshot.h"
#include "support/ScreenFixture.h"
#include "support/ScreenName.h"

namespace {

using namespace entrytest;

constexpr int kViewFood = 900, kViewLunch = 901, kViewCar = 910, kViewFuel = 911;

class ExpenseViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // The list state is static and would otherwise carry the sort order and open sections of
        // one test into the next.
        ExpenseViewController::listState() = {};
        // Food is given 1 and Car 0, so Car comes first in the category order although it is added
        // second.
        addCategory(kViewFood, "Food", 1, kViewLunch, "Lunch");
        addCategory(kViewCar, "Car", 0, kViewFuel, "Fuel");
    }
    std::shared_ptr<ExpenseViewController> open() {
        auto screen = ScreenCatalogue::open<ExpenseViewController>("ExpenseViewController");
        // A second call within a test replaces nav and builds a new screen, which is how the tests
        // check what outlives a list.
        nav = ui::NavigationController::withRoot(screen);
        show(nav);
        d.layout();
        return screen;
    }
    // Each section's caption with the notes of its rows, as "caption: a b".
    static std::vector<std::string> sections(const ExpenseViewController& s) {
        // Taking front() relies on the list never holding an empty section; a month without
        // expenses has no items at all and gives an empty vector.
        std::vector<std::string> out;
        for (std::size_t i = 0; i < s.items().size(); ++i) {
            std::string line = s.sortOrder() == 1 ? s.items()[i].front().date : s.items()[i].front().catName;
            line += ":";
            for (const auto& e : s.items()[i]) line += " " + e.notes;
            out.push_back(line);
        }
        return out;
    }
    std::shared_ptr<ui::NavigationController> nav;
};

using ExpenseViewControllerOnPhoneTest = testenv::OnPhone<ExpenseViewControllerTest>;

TEST_P(ExpenseViewControllerTest, SectionsByCategoryAndByDateWithMonthStepping) {
    addExpense("2026-12-02", kViewFood, kViewLunch, 10, "soup");
    addExpense("2026-12-05", kViewCar, kViewFuel, 20, "diesel");
    addExpense("2026-12-05", kViewFood, kViewLunch, 5, "bread");
    addExpense("2026-11-20", kViewCar, kViewFuel, 7, "oil");
    // This row with isDetailEntry 'N' must appear neither in the sections nor in the sum: 10 + 20
    // + 5 + 3 = 38, without its 100.
    exec(
        "INSERT INTO Expense (date, catKey, subCatKey, amount, notes, isDetailEntry) VALUES ('2026-12-03', 900, 901, "
        "100, 'master', 'N');");
    addExpense("2026-12-04", 999, kViewLunch, 3, "orphan");  // no category: counted, not listed

    auto screen = open();
    EXPECT_EQ(screen->displayMonth, 0);
    EXPECT_EQ(screen->navigationItem().title(), "Expense");
    EXPECT_EQ(screen->titleView()->label()->text(), "Dec 2026");
    EXPECT_EQ(screen->titleView()->label2()->text(), "$38.00");
    EXPECT_EQ(sections(*screen), (std::vector<std::string>{"Car: diesel", "Food: soup bread"}))
        << "categories in display order, each by date";
    auto& table = *screen->myTableView();
    EXPECT_EQ(table.numberOfRowsInSection(0), 1) << "the first section starts open";
    EXPECT_EQ(table.numberOfRowsInSection(1), 0);
    EXPECT_TRUE(d.exists("$15.00")) << "Food's header total";
    auto row = std::dynamic_pointer_cast<ExpenseViewCell>(table.cellForRow({0, 0}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->expense().notes, "diesel");

    // The orphan of 4 December gets no section in this order either, although it still counts in
    // the month's total.
    ASSERT_TRUE(d.selectSegment("sortOrder", 1));
    EXPECT_EQ(sections(*screen), (std::vector<std::string>{"2026-12-05: diesel bread", "2026-12-02: soup"}))
        << "one section a day, newest first";
    EXPECT_TRUE(d.exists("Dec 5, 2026")) << ::testing::PrintToString(d.visibleTexts());
    // A day opens and closes from its date and its total, as from its chevron.
    const auto headerLabel = [&](const std::string& text) {
        for (const auto& v : d.findAll(text))
            if (auto label = std::dynamic_pointer_cast<ui::Label>(v)) return label;
        return std::shared_ptr<ui::Label>();
    };
    // Compared with its earlier value instead of a fixed number, so the check holds whether the
    // day starts open or closed.
    const int closedBefore = table.numberOfRowsInSection(1);
    ASSERT_TRUE(headerLabel("Dec 2, 2026"));
    ASSERT_TRUE(d.tap(*headerLabel("Dec 2, 2026")));
    EXPECT_NE(table.numberOfRowsInSection(1), closedBefore);
    ASSERT_TRUE(headerLabel("$25.00"));
    // $25.00 is the 5 December total, 20 + 5. Two taps leave that day as it was, and the tap on 2
    // December after them undoes the earlier one.
    ASSERT_TRUE(d.tap(*headerLabel("$25.00")));
    ASSERT_TRUE(d.tap(*headerLabel("$25.00")));
    ASSERT_TRUE(d.tap(*headerLabel("Dec 2, 2026")));
    EXPECT_EQ(table.numberOfRowsInSection(1), closedBefore);
    EXPECT_EQ(ExpenseViewController::listState().sortOrder, 1);

    ASSERT_TRUE(d.tap(*screen->titleView()->prevButton()));
    EXPECT_EQ(screen->titleView()->label()->text(), "Nov 2026");
    EXPECT_EQ(screen->titleView()->label2()->text(), "$7.00");
    EXPECT_EQ(sections(*screen), (std::vector<std::string>{"2026-11-20: oil"}));
    ASSERT_TRUE(d.tap(*screen->titleView()->nextButton()));
    // The first step returns from November to December, the second reaches January.
    ASSERT_TRUE(d.tap(*screen->titleView()->nextButton()));
    EXPECT_EQ(screen->titleView()->label()->text(), "Jan 2027");
    EXPECT_TRUE(screen->items().empty());
    // An empty month still has one table section, with no rows, while items() is empty: a section
    // number is not always a valid index into items().
    EXPECT_EQ(table.numberOfSections(), 1);
    EXPECT_EQ(table.numberOfRowsInSection(0), 0);
    EXPECT_TRUE(d.exists("No expenses"));
    EXPECT_EQ(screen->titleView()->label2()->text(), "$0.00");

    auto again = open();
    EXPECT_EQ(again->sortOrder(), 1) << "a new list keeps the last order chosen";
    EXPECT_EQ(again->displayMonth, 0) << "and starts on the cycle of today";
}

TEST_F(ExpenseViewControllerOnPhoneTest, OpenSectionsStayOpenAcrossMonthsAndScreens) {
    addExpense("2026-12-02", kViewFood, kViewLunch, 10, "soup");
    addExpense("2026-12-05", kViewCar, kViewFuel, 20, "diesel");
    addExpense("2026-11-05", kViewCar, kViewFuel, 1, "a");
    addExpense("2026-11-06", kViewFood, kViewLunch, 2, "b");
    auto screen = open();
    // Food is section 1. Section 0 needs no tap, as the first section starts open.
    ASSERT_TRUE(d.tap(*d.find<ui::Button>("Food")));  // the section header's button
    EXPECT_EQ(screen->myTableView()->numberOfRowsInSection(1), 1);
    // November has both categories too, so position 1 is Food again; what is remembered is the
    // position, not the category.
    screen->leftButtonPressed();
    EXPECT_EQ(screen->myTableView()->numberOfRowsInSection(1), 1) << "the position stays open in November";
    auto again = open();
    EXPECT_TRUE(again->isExpanded(0) && again->isExpanded(1));

    // Far more sections than a month has days open and close again.
    for (int section = 2; section < 100; ++section) again->expandButtonPressed(section);
    EXPECT_TRUE(again->isExpanded(99));
    // Positions 0 and 1 were open already and the loop adds 2 to 99, which makes 100. Positions
    // are remembered even where the table has no such section.
    EXPECT_EQ(ExpenseViewController::listState().expanded.sections().size(), 100u);
    again->expandButtonPressed(0);
    EXPECT_FALSE(again->isExpanded(0));
    // Closing a section removes just its own entry, so the next position moves to the front.
    EXPECT_EQ(ExpenseViewController::listState().expanded.sections().front(), 1);
}

// One cycle setting and one day in December 2026, with the caption and date range the list must
// then show.
struct CycleCase {
    const char* name;
    int cycleStart, today;
    const char* caption;
    const char* first;  // the cycle's first and last day
    const char* last;
};

// The month in the caption depends on the start day: a cycle from 10 November to 9 December is
// named after November, but one from 20 December to 19 January after January, where it ends.
TEST_F(ExpenseViewControllerOnPhoneTest, TheShownCycleFollowsTheCycleStart) {
    const CycleCase cases[] = {
        {"calendar month", 1, 13, "Dec 2026", "2026-12-01", "2026-12-31"},
        {"start 10 on the 5th: named after the month it began", 10, 5, "Nov 2026", "2026-11-10", "2026-12-09"},
        {"start 10 on the 10th", 10, 10, "Dec 2026", "2026-12-10", "2027-01-09"},
        {"start 20 on the 25th: named after the next month", 20, 25, "Jan 2027", "2026-12-20", "2027-01-19"},
        {"start 20 on the 10th", 20, 10, "Dec 2026", "2026-11-20", "2026-12-19"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the expenses of the case before have to go first.
        exec("DELETE FROM Expense;");
        // Clock and cycle start must be set before open(), since a new list starts on the cycle
        // that contains today.
        fnd::Clock::setManual(testenv::localTime(2026, 12, c.today, 12));
        BVAppSettings::setMonthlyCycleStart(c.cycleStart);
        // SQLite works out the neighbouring days across month and year ends: the day after
        // 2026-12-31 is 2027-01-01.
        const std::string before = value(fnd::sql("SELECT date(%@, '-1 day');", c.first));
        const std::string after = value(fnd::sql("SELECT date(%@, '+1 day');", c.last));
        // The amounts 1, 2, 4 and 8 give every combination its own sum. Only first and last make
        // 6; a total of 7 would mean the day before slipped in.
        addExpense(before, kViewFood, kViewLunch, 1, "before");
        addExpense(c.first, kViewFood, kViewLunch, 2, "first");
        addExpense(c.last, kViewFood, kViewLunch, 4, "last");
        addExpense(after, kViewFood, kViewLunch, 8, "after");
        auto screen = open();
        EXPECT_EQ(screen->titleView()->label()->text(), c.caption);
        EXPECT_EQ(sections(*screen), (std::vector<std::string>{"Food: first last"}));
        EXPECT_EQ(screen->titleView()->label2()->text(), "$6.00");
    }
}

TEST_F(ExpenseViewControllerOnPhoneTest, StepsStopSixtyMonthsBackAndTwoYearsAhead) {
    auto screen = open();
    // More presses than the limit allows: 60 months back from December 2026 is December 2021, and
    // the other ten must change nothing.
    for (int i = 0; i < 70; ++i) screen->leftButtonPressed();
    EXPECT_EQ(screen->displayMonth, -60);
    EXPECT_EQ(screen->titleView()->label()->text(), "Dec 2021");
    // Starting from -60, 84 presses reach 24, which is December 2028; without the stop, 100 would
    // end at 40.
    for (int i = 0; i < 100; ++i) screen->rightButtonPressed();
    EXPECT_EQ(screen->displayMonth, 24);
    EXPECT_EQ(screen->titleView()->label()->text(), "Dec 2028");
}

TEST_P(ExpenseViewControllerTest, RowsAndTheAddButtonOpenTheExpenseForm) {
    // Declared before the list opens, so it is in place when a row or the add button asks for an
    // expense form; last() then gives the form opened most recently.
    ExpenseFormStandIn forms;
    const int key = addExpense("2026-12-02", kViewFood, kViewLunch, 10, "soup");
    auto screen = open();
    // Goes to November and back, so the row tapped comes from a month that was stepped away from
    // and shown again.
    screen->leftButtonPressed();
    screen->rightButtonPressed();
    ASSERT_TRUE(d.selectRow(ui::IndexPath{0, 0}));
    auto form = forms.last();
    ASSERT_TRUE(form && form->request && form->request->expense);
    EXPECT_EQ(nav->topViewController(), form);
    EXPECT_EQ(form->request->expense->key, key);
    EXPECT_EQ(form->request->expense->currency, "USD") << "a NULL currency reads as the home currency";
    EXPECT_EQ(form->request->expense->currencyAmount, "10.0");
    EXPECT_EQ(form->request->delegate, screen.get());
    // The form reports back through its delegate, and the list answers by taking the form off the
    // stack.
    screen->childControllerDone(*form, true, {}, {}, {});
    EXPECT_EQ(nav->topViewController(), screen);

    screen->addButtonPressed();  // the "+" of the bar
    form = forms.last();
    ASSERT_TRUE(form && form->request);
    EXPECT_FALSE(form->request->expense) << "a new expense";
}

TEST_P(ExpenseViewControllerTest, TheToolbarOpensTheRecurringListAndTheChart) {
    addExpense("2026-11-20", kViewCar, kViewFuel, 7, "oil");
    addExpense("2026-12-05", kViewCar, kViewFuel, 20, "diesel");
    auto screen = open();
    ASSERT_TRUE(d.tap("Recurring"));
    EXPECT_EQ(testenv::screenName(nav->topViewController().get()), "RecurringExpenseListViewController");
    // The list blanks its title while another screen covers it and must set it again on return.
    EXPECT_EQ(screen->navigationItem().title(), "");
    ASSERT_TRUE(d.back());
    EXPECT_EQ(screen->navigationItem().title(), "Expense");
    ASSERT_TRUE(d.tap("Chart"));
    EXPECT_EQ(testenv::screenName(nav->topViewController().get()), "ChartsViewController");

    // From November's list, November's chart.
    ASSERT_TRUE(d.back());
    // The chart has to take over the month of the list: 7 is November's total, whereas December
    // would show 20.
    ASSERT_TRUE(d.tap(*screen->titleView()->prevButton()));
    ASSERT_TRUE(d.tap("Chart"));
    auto chart = std::dynamic_pointer_cast<ChartsViewController>(nav->topViewController());
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->titleView()->label()->text(), "Nov 2026");
    EXPECT_EQ(chart->titleView()->label2()->text(), "$7.00");
}

// The road of a deletion: the expense form deletes through the expense writes and pops itself; the
// list shown again has lost the row, and the account's balance and the cycle's expenses follow.
TEST_F(ExpenseViewControllerOnPhoneTest, ADeletedExpenseLeavesTheListAndTheFiguresFollow) {
    const int account = addAccount("Checking", "Checking", 100);
    // Paid from the account, so its balance falls from 100 to 75. The tea below has no account: it
    // adds 5 to the month's total and leaves the balance alone.
    const int key = ExpenseSync::addUpdateExpense(nullptr, nullptr, false, "2026-12-02", kViewFood, kViewLunch, 25, 1,
                                                  "groceries", account, 0, "USD", "25.00", 0, true);
    ExpenseSync::addUpdateExpense(nullptr, nullptr, false, "2026-12-03", kViewFood, kViewLunch, 5, 1, "tea", 0, 0,
                                  "USD", "5.00", 0, true);
    auto screen = open();
    EXPECT_EQ(screen->titleView()->label2()->text(), "$30.00");
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getCurrentBalance(account), 75);
    EXPECT_DOUBLE_EQ(HomeViewCache::getExpenseTotal(), 30);

    ASSERT_EQ(screen->items().size(), 1u);
    // A copy, not a reference, because the list loads its items again after the deletion.
    const Expense stored = screen->items()[0][0];  // the row as the list hands it to the form
    ASSERT_EQ(stored.key, key);
    EXPECT_EQ(stored.payFrom, account);
    // The deletion happens while a form covers the list. Nothing here calls updateView(), so the
    // list has to refresh itself when Cancel brings it back.
    screen->addButtonPressed();  // a form above the list, as while it deletes
    ASSERT_NE(ExpenseSync::deleteExpense(stored), 0);
    ASSERT_TRUE(d.tap("Cancel"));

    EXPECT_EQ(screen->titleView()->label2()->text(), "$5.00");
    ASSERT_EQ(screen->items().size(), 1u);
    EXPECT_EQ(screen->items()[0].size(), 1u);
    EXPECT_EQ(screen->items()[0][0].notes, "tea");
    // The balance regains the 25 and returns to 100, and the cycle's expenses drop from 30 to 5.
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getCurrentBalance(account), 100);
    EXPECT_DOUBLE_EQ(HomeViewCache::getExpenseTotal(), 5);
}

// The daily tasks refresh the list shown (as the home screen's refresh does) between the page's
// drawing and a person's tap on it: the header the page drew still opens its section when the
// refresh changed nothing.
TEST_P(ExpenseViewControllerTest, ATapOnAHeaderDrawnBeforeARefreshThatChangedNothingOpensItsSection) {
    addExpense("2026-12-02", kViewFood, kViewLunch, 10, "soup");
    addExpense("2026-12-05", kViewCar, kViewFuel, 20, "diesel");
    auto screen = open();
    // Holds what the page has drawn. The tap below is built from this first drawing and applied
    // after the second.
    web::ScreenSnapshot page;
    page.render();
    auto food = d.find<ui::Button>("Food");
    ASSERT_TRUE(food);
    // A tap as the page sends it: just a type and the id of the view that was drawn.
    fnd::Value tap;
    tap["type"] = "tap";
    tap["id"] = static_cast<std::int64_t>(food->id());
    // Only Car, the first section, is open, so no Lunch row can be seen before the tap.
    EXPECT_FALSE(d.exists("Lunch"));

    screen->updateView();
    page.render();

    // The id was read before the refresh, so it must still lead to Food's header; a refresh that
    // gave the unchanged header a new id would lose the tap.
    EXPECT_TRUE(web::ScreenInput::apply(tap, page));
    EXPECT_TRUE(d.exists("Lunch")) << "Food's row is shown";
    EXPECT_EQ(screen->myTableView()->numberOfRowsInSection(1), 1);
}

// Repeats the TEST_P cases for each device kind; the TEST_F cases on the OnPhone fixture are not
// part of it.
INSTANTIATE_TEST_SUITE_P(EveryDevice, ExpenseViewControllerTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
