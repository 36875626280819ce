/*
 * Checks the budget entry form from the earliest start date it accepts to the rows it leaves in
 * BudgetSettings and BudgetFuture. One table test covers the date arithmetic alone. The others
 * open the form for Lunch of Food on a navigation stack, hand it answers as its child screens
 * would, and look at the labels, the database and the delegate's count. The delegate belongs to
 * the fixture, so a second open() in one test gives a new form but goes on counting in the same
 * answers.
 */
#include <gtest/gtest.h>

#include "BudgetTestSupport.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/accounts/BudgetAddViewController.h"
#include "Classes/screens/accounts/BudgetOverrideController.h"
#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"

namespace {

using namespace budgettest;

// Going back by months stops at the last day of a shorter month, and the one day is added after
// that: 2027-03-31 less a month is 2027-02-28, which gives 2027-03-01. Code 10 goes back a fixed
// 15 days instead: 2026-12-13 becomes 2026-11-28, then 2026-11-29.
struct StartCase {
    const char* name;
    int cycle;
    const char* today;
    const char* earliest;
};

// clang-format off
const StartCase kStarts[] = {
    {"monthly",                         0, "2026-12-20", "2026-11-21"},
    {"monthly from a month's end",      0, "2027-03-31", "2027-03-01"},
    {"monthly from a leap day's month", 0, "2028-03-30", "2028-03-01"},
    {"every 2 months",                  1, "2026-12-31", "2026-11-01"},
    {"every 3 months",                  2, "2026-12-20", "2026-09-21"},
    {"every 4 months",                  3, "2026-12-20", "2026-08-21"},
    {"every 6 months",                  4, "2026-08-31", "2026-03-01"},
    {"yearly from a leap day",          5, "2028-02-29", "2027-03-01"},
    {"weekly",                          6, "2026-12-13", "2026-12-07"},
    {"every 2 weeks",                   7, "2026-12-13", "2026-11-30"},
    {"every 4 weeks",                   8, "2026-12-13", "2026-11-16"},
    {"daily",                           9, "2026-12-13", "2026-12-13"},
    {"twice a month counts 15 days",   10, "2026-12-13", "2026-11-29"},
};
// clang-format on

TEST(BudgetAddEarliestStart, IsTodayLessOneCyclePlusOneDay) {
    for (const StartCase& c : kStarts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BudgetAddViewController::earliestStartDate(c.cycle, *LedgerDate::fromText(c.today)).text(),
                  c.earliest);
    }
}

class BudgetAddViewControllerTest : public BudgetScreenTest {
protected:
    // The keys are set before the push, so the form knows its subcategory by the time it is laid
    // out. Budgets and overrides that the form is to show must be written before this call.
    std::shared_ptr<BudgetAddViewController> open() {
        nav = ui::NavigationController::withRoot(std::make_shared<ui::ViewController>());
        show(nav);
        form = ScreenCatalogue::open<BudgetAddViewController>("BudgetAddViewController");
        form->category.key = food;
        form->category.name = "Food";
        form->subCategory.key = lunch;
        form->subCategory.catKey = food;
        form->subCategory.name = "Lunch";
        form->subCategory.expenseType = 1;
        form->delegate = &answers;
        nav->pushViewController(form, false);
        d.layout();
        return form;
    }
    void padAnswers(const std::string& amount) { budgettest::padAnswers(*form, amount); }
    void pickStart(const std::string& day) {
        // The form is passed as its own sender, so no date screen has to be opened; the tag
        // "SelectDate" tells the form which answer it gets. The day must be a valid date, because
        // the parsed result is dereferenced.
        form->childControllerDone(*form, false, "SelectDate", *Utilities::getNSDateFromSQLiteDate(day), nullptr);
    }
    void pickCycle(int cycle) { form->childControllerDone(*form, false, "BudgetCycle", cycle, nullptr); }
    std::string stored(const char* column) {
        // SqlFragment puts the column name into the statement as it stands; a plain string
        // argument would become a quoted value.
        return value(fnd::sql("SELECT %@ FROM BudgetSettings WHERE subCatKey = %d;", fnd::SqlFragment(column), lunch));
    }

    Answers answers;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<BudgetAddViewController> form;
};

using BudgetAddViewControllerOnPhoneTest = testenv::OnPhone<BudgetAddViewControllerTest>;

TEST_P(BudgetAddViewControllerTest, WithoutABudgetOpensMonthlyFromTheFirstWithZeroesAndNoOverrideButton) {
    open();
    EXPECT_EQ(d.text("budgetCycle"), "Monthly");
    EXPECT_EQ(d.text("startDate"), Utilities::getLocaleMediumDateFromDate("2026-12-01"));
    EXPECT_EQ(d.text("budgetAmount"), "0.00");
    EXPECT_EQ(d.text("rolloverBalance"), "0.00");
    EXPECT_FALSE(d.exists("Budget Override"));
    EXPECT_FALSE(form->saveEnabled());
}

TEST_P(BudgetAddViewControllerTest, SavesTheBudgetAndAnswersOnlyAfterTheWrite) {
    open();
    padAnswers("250.00");
    ASSERT_TRUE(d.setSwitch("rolloverSwitch", true));
    ASSERT_TRUE(d.clearText("rolloverBalance"));
    ASSERT_TRUE(d.type("rolloverBalance", "1,234.5"));
    ASSERT_TRUE(d.tap("Save"));
    // Amounts are compared as numbers, so the decimals of the stored text do not matter. The end
    // date was not entered: a monthly cycle from 2026-12-01 closes on 2026-12-31.
    EXPECT_EQ(fnd::numberFromText(stored("amount")), 250);
    EXPECT_EQ(stored("cycle"), "0");
    EXPECT_EQ(stored("startDate"), "2026-12-01");
    EXPECT_EQ(stored("endDate"), "2026-12-31");
    EXPECT_EQ(stored("rolloverOnOff"), "Y");
    EXPECT_EQ(fnd::numberFromText(stored("rolloverBalance")), 1234.5);
    EXPECT_EQ(answers.count, 1);
    EXPECT_TRUE(answers.lastReload);
}

TEST_F(BudgetAddViewControllerOnPhoneTest, RefusalsShowInTheStatusLabelAndWriteNothing) {
    struct Case {
        const char* name;
        int cycle;           // -1 keeps the cycle
        const char* start;   // nullptr keeps the start
        const char* amount;  // the pad's answer, nullptr for none
        const char* rollover;
        const char* message;
    };
    // With today at 2026-12-13 the earliest monthly start is 2026-11-14 and the earliest weekly
    // one 2026-12-07, so both dates below miss by one day. Picking another cycle drops the start
    // shown before, hence the first message.
    const Case cases[] = {
        {"a new cycle needs a new start", 6, nullptr, "10", "0", "Start date required"},
        {"monthly, a day too early", 0, "2026-11-13", "10", "0", "Invalid date for budget cycle"},
        {"weekly, seven days ago", 6, "2026-12-06", "10", "0", "Invalid date for budget cycle"},
        {"an empty amount is no budget of 0", -1, nullptr, "", "0", "The budget amount is not a number"},
        {"a rollover that is no number", -1, nullptr, "10", "ten",
         "The initial rollover is not a number. Type it as 1,234.56 or 1234.56."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        if (c.cycle >= 0) pickCycle(c.cycle);
        if (c.start) pickStart(c.start);
        if (c.amount) padAnswers(c.amount);
        ASSERT_TRUE(d.clearText("rolloverBalance"));
        ASSERT_TRUE(d.type("rolloverBalance", c.rollover));
        ASSERT_TRUE(d.tap("Save"));
        EXPECT_EQ(d.text("statusMessage"), c.message);
        EXPECT_EQ(stored("key"), "");
        EXPECT_EQ(answers.count, 0);
    }
}

TEST_P(BudgetAddViewControllerTest, AcceptsTheEarliestStartAndSavesAnEmptyRolloverAsZero) {
    // Moves today to the 20th, which makes 2026-11-21 the exact limit for a monthly budget, as in
    // the first row of kStarts.
    fnd::Clock::setManual(testenv::localTime(2026, 12, 20));
    open();
    pickStart("2026-11-21");
    padAnswers("80");
    ASSERT_TRUE(d.clearText("rolloverBalance"));
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(stored("startDate"), "2026-11-21");
    // Saving writes the emptied field back as 0, while the column holds the same value with two
    // decimals.
    EXPECT_EQ(d.text("rolloverBalance"), "0");
    EXPECT_EQ(stored("rolloverBalance"), "0.00");
}

TEST_F(BudgetAddViewControllerOnPhoneTest, AChangedStartDropsTheOverridesAnAmountAloneKeepsThem) {
    budget(food, lunch, "100", 0, "2026-12-01");
    override(food, lunch, 0, "2027-01-01", "2027-01-31", "300");
    open();
    padAnswers("120");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(value("SELECT count(*) FROM BudgetFuture;"), "1");
    // The save above has been counted already; the reset lets the last check see the second save
    // alone.
    answers.count = 0;
    open();
    EXPECT_EQ(d.text("budgetAmount"), "120.00");
    EXPECT_TRUE(d.exists("Budget Override"));
    // The cycles now run from the 5th, such as 2027-01-05 to 2027-02-04, so an override for
    // 2027-01-01 to 2027-01-31 no longer matches one of them. A new start is enough for Save,
    // without an answer from the pad.
    pickStart("2026-12-05");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(value("SELECT count(*) FROM BudgetFuture;"), "0");
    EXPECT_EQ(answers.count, 1);
}

TEST_P(BudgetAddViewControllerTest, OpensTheHistoryAndTheOverrides) {
    budget(food, lunch, "100", 0, "2026-12-01");
    open();
    ASSERT_TRUE(d.tap("Budget Override"));
    EXPECT_EQ(d.title(), "Budget Override");
    ASSERT_TRUE(d.back());
    ASSERT_TRUE(d.tap("Budget History"));
    EXPECT_TRUE(d.exists("Lunch"));
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, BudgetAddViewControllerTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
