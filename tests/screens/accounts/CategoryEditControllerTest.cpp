/*
 * Drives the two budget lists, one by budget cycle and one by month, from their totals down to the
 * subcategory screens and the budget form. Each test writes budgets and expenses to the database,
 * opens a list through open, moves on by tapping rows and buttons, and reads the result from the
 * screen that top finds or from the database. The ledger has to be written before the screen that
 * shows it is opened. Dates are laid around a current day of 13 December 2026, so month 0 is that
 * December.
 */
#include <gtest/gtest.h>

#include "BudgetTestSupport.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/accounts/BudgetAddViewController.h"
#include "Classes/screens/accounts/CategoryEditController.h"
#include "Classes/screens/accounts/CategoryEditControllerMonthly.h"
#include "Classes/screens/accounts/SubCategoryEditController.h"
#include "Classes/screens/accounts/SubCategoryEditControllerMonthly.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"

namespace {

using namespace budgettest;

class CategoryEditControllerTest : public BudgetScreenTest {
protected:
    // The base class goes first: Coffee is put under food, whose key has to exist by then.
    void SetUp() override {
        BudgetScreenTest::SetUp();
        coffee = subCategory(food, "Coffee", 1);
        car = category("Car", 1);
        fuel = subCategory(car, "Fuel", 0);
    }
    // Makes the screen the root of a new navigation controller, shows it and lays it out. Since
    // nav is replaced, references taken through top() before another open must not be used after
    // it.
    template <typename Screen>
    std::shared_ptr<Screen> open(const char* name) {
        auto screen = ScreenCatalogue::open<Screen>(name);
        nav = ui::NavigationController::withRoot(screen);
        show(nav);
        d.layout();
        return screen;
    }
    // The cast to a reference throws std::bad_cast when another kind of screen is on top, so each
    // call also checks where navigation stands. It needs an earlier open, which sets nav.
    template <typename Screen>
    Screen& top() {
        return dynamic_cast<Screen&>(*nav->topViewController());
    }
    std::shared_ptr<ui::NavigationController> nav;
    int coffee = 0, car = 0, fuel = 0;
};

using CategoryEditControllerOnPhoneTest = testenv::OnPhone<CategoryEditControllerTest>;

// The totals of both views: title and "Available", with and without budgets and a one total budget.
TEST_F(CategoryEditControllerOnPhoneTest, TotalsOfBothViewsWithAndWithoutBudgets) {
    struct Case {
        const char* name;
        // Adds what is particular to the case. A lambda without captures cannot see the fixture's
        // members, so the keys come in as arguments; an ASSERT that fails inside leaves only the
        // lambda, and the case goes on.
        std::function<void(int food, int lunch, int coffee)> ledger;
        const char *cycleTitle, *cycleAvailable, *monthTitle, *monthAvailable;
    };
    // Each case has 100 + 20 = 120 spent. Without any budget the cycle view shows nothing
    // available, while the month view shows the spending as -$120.00. A one total budget of 500
    // leaves 380, and still counts when a budget of 50 and a rollover of -50 cancel out. Real
    // budgets give 300 + 50 + 100 = 450, less 120 = 330.
    const Case cases[] = {
        {"no budget, no one total budget", [](int, int, int) {}, "$0.00", "$0.00", "$0.00", "-$120.00"},
        {"no budget, one total budget 500",
         [](int, int, int) { ASSERT_TRUE(Utilities::runSql("UPDATE Settings SET initialBudget = 500;", "")); },
         "$500.00", "$380.00", "$500.00", "$380.00"},
        {"budgets and a negative rollover that add up to 0",
         [](int f, int l, int) {
             ASSERT_TRUE(Utilities::runSql("UPDATE Settings SET initialBudget = 500;", ""));
             budget(f, l, "50", 0, "2026-12-01", true, "-50");
         },
         "$500.00", "$380.00", "$500.00", "$380.00"},
        {"monthly budgets with a rollover",
         [](int f, int l, int c) {
             budget(f, l, "300", 0, "2026-12-01", true, "50");
             budget(f, c, "100", 0, "2026-12-01");
         },
         "$450.00", "$330.00", "$450.00", "$330.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The categories are made anew for each case, and the members have to take the new keys,
        // because the expenses below and the ledger step are booked on them.
        emptyBudgets();
        food = category("Food", 0);
        lunch = subCategory(food, "Lunch", 0);
        coffee = subCategory(food, "Coffee", 1);
        expense(food, lunch, 100, "2026-12-05");
        expense(food, coffee, 20, "2026-12-13");
        expense(food, coffee, 999, "2026-11-30");  // before the cycle
        c.ledger(food, lunch, coffee);

        auto cycle = open<CategoryEditController>("CategoryEditController");
        EXPECT_EQ(cycle->titleLabel()->text(), "Budget");
        EXPECT_EQ(cycle->titleLabel2()->text(), c.cycleTitle);
        EXPECT_EQ(cycle->statsLabel2()->text(), c.cycleAvailable);
        auto month = open<CategoryEditControllerMonthly>("CategoryEditControllerMonthly");
        EXPECT_EQ(month->titleLabel()->text(), Utilities::getMonthAsMMMYYYY(0));
        EXPECT_EQ(month->titleLabel2()->text(), c.monthTitle);
        EXPECT_EQ(month->statsLabel2()->text(), c.monthAvailable);
    }
}

TEST_P(CategoryEditControllerTest, RowsShowTheCurrentPeriodAndTheMonthProratesOtherCycles) {
    // The current day, the 13th, is the last day of the overridden week, so the cycle view shows
    // 90 instead of 70, and 90 - 30 = 60 available. Lunch is row 0; Coffee, the second row, has no
    // budget.
    budget(food, lunch, "70", 6, "2026-12-07");  // weekly
    override(food, lunch, 6, "2026-12-07", "2026-12-13", "90");
    expense(food, lunch, 30, "2026-12-08");
    open<CategoryEditController>("CategoryEditController");
    ASSERT_TRUE(d.selectRow("Food"));
    auto& subs = top<SubCategoryEditController>();
    const auto& rows = subs.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].budgetAmount, 90) << "the override of the current week";
    EXPECT_EQ(rows[0].budgetCycle, 6);
    EXPECT_EQ(rows[0].availableAmount, 60);
    EXPECT_TRUE(d.exists("Weekly"));

    open<CategoryEditControllerMonthly>("CategoryEditControllerMonthly");
    ASSERT_TRUE(d.selectRow("Food"));
    auto& monthSubs = top<SubCategoryEditControllerMonthly>();
    // December: six days before the weekly budget starts, the overridden week, then 18 days at 10 a day.
    EXPECT_DOUBLE_EQ(monthSubs.rows()[0].budgetAmount, 90 + 180);
    // The month's figure is pieced together from weeks and no longer stands for one cycle. The row
    // carries -1, for which a budget cell shows no cycle name, so "Weekly" is gone as well.
    EXPECT_EQ(monthSubs.rows()[0].budgetCycle, -1);
    EXPECT_FALSE(d.exists("Weekly"));
}

// December's share of a yearly budget on a half cent is shown rounded up, and every Available is the
// Budget less the Spent beside it: 102.06 a year is 8.505 a month, 0.06 a year 0.005.
TEST_F(CategoryEditControllerOnPhoneTest, TheMonthShowsHalfCentSharesRoundedAndTheirAvailableAddsUp) {
    budget(food, lunch, "102.06", 5, "2026-01-01");
    budget(food, coffee, "0.06", 5, "2026-01-01");
    expense(food, lunch, 1, "2026-12-05");
    expense(food, coffee, 0.1, "2026-12-06");
    // Puts the three printed amounts side by side, so that a cent lost between them shows up as a
    // sum that does not add up. The rollover is part of the Budget.
    const auto shown = [](const CategoryTreeList::Row& row) {
        return BVAppSettings::getPrintStringForAmount(row.budgetAmount + row.rolloverBalance) + " - " +
               BVAppSettings::getPrintStringForAmount(row.expenseAmount) + " = " +
               BVAppSettings::getPrintStringForAmount(row.availableAmount);
    };
    auto month = open<CategoryEditControllerMonthly>("CategoryEditControllerMonthly");
    ASSERT_FALSE(month->rows().empty());
    // Shares are rounded before they are added: 8.51 + 0.01 = 8.52, less 1.10 is 7.42. Adding
    // first would give 8.505 + 0.005 = 8.51 and then 7.41, which disagrees with the rows one level
    // down.
    EXPECT_EQ(shown(month->rows()[0]), "$8.52 - $1.10 = $7.42") << "the sum of the rows below";
    EXPECT_EQ(month->statsLabel2()->text(), "$7.42");
    ASSERT_TRUE(d.selectRow("Food"));
    const auto& subs = top<SubCategoryEditControllerMonthly>().rows();
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_EQ(shown(subs[0]), "$8.51 - $1.00 = $7.51");
    // The available amount starts from the rounded 0.01; from the raw 0.005 it would be -0.095.
    EXPECT_EQ(shown(subs[1]), "$0.01 - $0.10 = -$0.09");
}

TEST_F(CategoryEditControllerOnPhoneTest, MonthlyScreensStepOnTheirOwnAndKeepTheirMonth) {
    budget(food, lunch, "300", 0, "2026-12-01");
    expense(food, lunch, 40, "2027-01-10");
    auto month = open<CategoryEditControllerMonthly>("CategoryEditControllerMonthly");
    EXPECT_EQ(month->displayMonth, 0);
    ASSERT_TRUE(d.tap("nextButton"));
    EXPECT_EQ(month->displayMonth, 1);
    EXPECT_EQ(month->titleLabel()->text(), Utilities::getMonthAsMMMYYYY(1));
    // January has the monthly 300 again and only its own expense of 40 against it.
    EXPECT_EQ(month->statsLabel2()->text(), "$260.00");
    ASSERT_TRUE(d.selectRow("Food"));
    auto& subs = top<SubCategoryEditControllerMonthly>();
    EXPECT_EQ(subs.selectedMonth, 1);
    // The subcategory screen took over month 1 when it opened and steps on a month of its own: two
    // steps back lead to -1, while the list underneath stays at 1 and is found there on return.
    ASSERT_TRUE(d.tap("prevButton"));
    ASSERT_TRUE(d.tap("prevButton"));
    EXPECT_EQ(subs.selectedMonth, -1);
    ASSERT_TRUE(d.back());
    EXPECT_EQ(month->displayMonth, 1);
    EXPECT_EQ(month->titleLabel()->text(), Utilities::getMonthAsMMMYYYY(1));
}

TEST_F(CategoryEditControllerOnPhoneTest, MonthlyScreenOpensOnTheCycleThatHoldsToday) {
    // With cycles starting on the 20th, the 13th of December falls into the cycle that began on 20
    // November. That cycle still has to count as month 0, so the offset may not be taken from the
    // calendar month of its first day.
    ASSERT_TRUE(Utilities::runSql("UPDATE Settings SET monthlyCycleStart = 20;", ""));
    auto month = open<CategoryEditControllerMonthly>("CategoryEditControllerMonthly");
    EXPECT_EQ(month->displayMonth, 0) << "the 13th, before the 20th: the cycle named December";
}

TEST_F(CategoryEditControllerOnPhoneTest, ASubcategoryRowOpensTheBudgetFormWhichIsPoppedOnItsAnswer) {
    open<CategoryEditController>("CategoryEditController");
    ASSERT_TRUE(d.selectRow("Car"));
    ASSERT_TRUE(d.selectRow("Fuel"));
    auto& form = top<BudgetAddViewController>();
    // The form has to be given both keys, the subcategory and the category above it.
    EXPECT_EQ(form.subCategory.key, fuel);
    EXPECT_EQ(form.category.key, car);
    ASSERT_TRUE(d.tap("Cancel"));
    // The Cancel answer has to take the form off the stack; were it still on top, the cast in top
    // would throw.
    EXPECT_NO_THROW(top<SubCategoryEditController>());
}

TEST_F(CategoryEditControllerOnPhoneTest, ACategoryWithoutSubcategoriesOpensInEditingMode) {
    category("Gifts", 2);
    open<CategoryEditController>("CategoryEditController");
    ASSERT_TRUE(d.selectRow("Gifts"));
    EXPECT_TRUE(top<SubCategoryEditController>().isEditing());
    EXPECT_TRUE(d.exists("Add a new Subcategory"));
}

TEST_F(CategoryEditControllerOnPhoneTest, BothViewsNameWhatStopsASubcategorysDelete) {
    struct Case {
        const char* name;
        const char* uses;  // SQL that gives Fuel its entries
        const char* message;
    };
    // One use of Fuel per statement. With recurring expenses and expenses together, the message
    // names the recurring ones, so they have to be looked at first. The expense is a detail entry
    // with master key -1, which shows that detail entries block a delete too. The strings are
    // named variables because the cases keep only pointers into them.
    const std::string recurring =
        fnd::sql("INSERT INTO RecurringExpense (catKey, subCatKey, amount) VALUES (%d, %d, '9');", car, fuel);
    const std::string detail = fnd::sql(
        "INSERT INTO Expense (date, catKey, subCatKey, amount, isDetailEntry, masterKey) VALUES ('2026-12-02', %d, %d, "
        "4, 'Y', -1);",
        car, fuel);
    const std::string bill = fnd::sql(
        "INSERT INTO Bill (payeeKey, amount, dueDate, paid, catKey, subCatKey) VALUES (0, 3, '2026-12-20', "
        "'N', %d, %d);",
        car, fuel);
    const std::string both = recurring + detail;
    const Case cases[] = {
        {"recurring expenses and expenses", both.c_str(),
         "Recurring Expense entries exist for this subcategory. Please delete them first."},
        {"expenses", detail.c_str(),
         "Expense entries exist. You may use the Search screen to locate them and delete them first."},
        {"a bill", bill.c_str(), "This subcategory is used by 1 bills. Please delete them first."},
    };
    for (const char* list : {"CategoryEditController", "CategoryEditControllerMonthly"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(list) + ": " + c.name);
            // The uses of the case before have to go, or their message could come up instead.
            ASSERT_TRUE(Utilities::runSql("DELETE FROM RecurringExpense; DELETE FROM Expense; DELETE FROM Bill;", ""));
            ASSERT_TRUE(Utilities::runSql(c.uses, ""));
            if (std::string(list) == "CategoryEditController")
                open<CategoryEditController>(list);
            else
                open<CategoryEditControllerMonthly>(list);
            ASSERT_TRUE(d.selectRow("Car"));
            ASSERT_TRUE(d.tap("Edit"));
            // Both lists lead to a screen that passes as a SubCategoryEditController, so the
            // monthly one has to stay derived from it. commitDelete returns true even though the
            // subcategory stays; the refusal shows only in the alert and in the row still counted
            // below.
            ASSERT_TRUE(top<SubCategoryEditController>().tableView()->commitDelete({0, 0}));
            ASSERT_TRUE(d.alert());
            EXPECT_EQ(d.alert()->title(), "Delete not allowed");
            EXPECT_EQ(d.alert()->message(), c.message);
            ASSERT_TRUE(d.pressAlertButton("OK"));
            EXPECT_EQ(value(fnd::sql("SELECT count(*) FROM SubCategory WHERE key = %d;", fuel)), "1");
        }
    }
}

TEST_F(CategoryEditControllerOnPhoneTest, SubcategoriesInUseStayAndADeleteTakesTheOverridesAlong) {
    // Lunch, row 0, is held by a bill. Coffee, row 1, has nothing but a budget and an override,
    // which must not stop its delete.
    ASSERT_TRUE(Utilities::runSql(
        fnd::sql("INSERT INTO Bill (payeeKey, amount, dueDate, paid, catKey, subCatKey) VALUES (0, 3, '2026-12-20', "
                 "'N', %d, %d);",
                 food, lunch),
        ""));
    budget(food, coffee, "100", 0, "2026-12-01");
    override(food, coffee, 0, "2027-01-01", "2027-01-31", "250");
    open<CategoryEditController>("CategoryEditController");
    ASSERT_TRUE(d.selectRow("Food"));
    ASSERT_TRUE(d.tap("Edit"));
    auto& table = *top<SubCategoryEditController>().tableView();
    ASSERT_TRUE(table.commitDelete({0, 0}));
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->message(), "This subcategory is used by 1 bills. Please delete them first.");
    ASSERT_TRUE(d.pressAlertButton("OK"));

    // Renaming the table makes a query on it fail. An unknown count must not pass for zero, or a
    // subcategory still in use could be deleted.
    ASSERT_TRUE(Utilities::runSql("ALTER TABLE RecurringBill RENAME TO Gone;", ""));
    ASSERT_TRUE(table.commitDelete({0, 1}));
    ASSERT_TRUE(d.alert()) << "a count that fails refuses the delete";
    ASSERT_TRUE(d.pressAlertButton("OK"));
    EXPECT_EQ(value(fnd::sql("SELECT count(*) FROM SubCategory WHERE key = %d;", coffee)), "1");
    ASSERT_TRUE(Utilities::runSql("ALTER TABLE Gone RENAME TO RecurringBill;", ""));

    // Both refusals left the rows where they were, so Coffee is still row 1. Its budget and
    // override are the only ones this test stores, which is why counting the whole tables is
    // enough.
    ASSERT_TRUE(table.commitDelete({0, 1}));
    EXPECT_FALSE(d.alert());
    EXPECT_EQ(value(fnd::sql("SELECT count(*) FROM SubCategory WHERE key = %d;", coffee)), "0");
    EXPECT_EQ(value("SELECT count(*) FROM BudgetFuture;"), "0");
    EXPECT_EQ(value("SELECT count(*) FROM BudgetSettings;"), "0");
}

// A row deleted on the budget screens fades out where it stood: the page is told its place and the
// fade once.
TEST_F(CategoryEditControllerOnPhoneTest, ADeletedRowFadesOut) {
    category("Gifts", 2);
    // What the table reports about rows on their way out; null as long as none has been deleted.
    const auto leavingOf = [](ui::TableView& table) {
        fnd::Value node;
        table.describe(node);
        return node["leaving"];
    };
    // Finds a row by a text it shows, or gives -1. Row numbers shift with a delete, so they are
    // looked up at the time of use.
    const auto rowShowing = [](ui::TableView& table, const std::string& name) {
        for (int row = 0; row < table.numberOfRowsInSection(0); ++row)
            if (auto cell = table.cellForRow({0, row}); cell && cell->displayedText().find(name) != std::string::npos)
                return row;
        return -1;
    };
    open<CategoryEditController>("CategoryEditController");
    ASSERT_TRUE(d.tap("Edit"));
    auto& categories = *top<CategoryEditController>().tableView();
    const int gifts = rowShowing(categories, "Gifts");
    ASSERT_GE(gifts, 0);
    // The position has to be noted now: after the delete the table no longer has the row, but the
    // report must still name the place where it stood.
    const double giftsTop = categories.rectForRow({0, gifts}).y;
    EXPECT_TRUE(leavingOf(categories).isNull());
    ASSERT_TRUE(categories.commitDelete({0, gifts}));
    EXPECT_EQ(rowShowing(categories, "Gifts"), -1);
    // The report is kept in a variable because it is made once; describing the table again for
    // each check need not bring it back.
    const fnd::Value leaving = leavingOf(categories);
    EXPECT_EQ(leaving["animation"].asString(), "fade");
    const fnd::ValueList* rows = leaving["rows"].list();
    ASSERT_TRUE(rows && rows->size() == 1 && rows->front().list());
    EXPECT_DOUBLE_EQ(rows->front().list()->front().asReal(), giftsTop);

    // The same one level down, where Fuel is the only row of Car.
    ASSERT_TRUE(d.tap("Done"));
    ASSERT_TRUE(d.selectRow("Car"));
    ASSERT_TRUE(d.tap("Edit"));
    auto& subcategories = *top<SubCategoryEditController>().tableView();
    ASSERT_TRUE(subcategories.commitDelete({0, rowShowing(subcategories, "Fuel")}));
    EXPECT_EQ(leavingOf(subcategories)["animation"].asString(), "fade");
}

// Only the test of rows and prorating is a TEST_P and runs per device kind; the others are bound
// to the phone by their fixture.
INSTANTIATE_TEST_SUITE_P(EveryDevice, CategoryEditControllerTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
