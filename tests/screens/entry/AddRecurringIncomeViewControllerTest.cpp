/*
 * Drives the recurring income form the way a person and its pickers would, then checks the
 * database rows it leaves. The fixture opens the form in a navigation controller, either blank or
 * on the stored income, and answers for the amount pad and the date picker by calling the form's
 * delegate methods directly. The tests cover the order of the save checks, the dates written at
 * once, and what happens to entries before and after today on update and delete.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Classes/ledger/core/RecurringEntryGeneration.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/screens/entry/AddRecurringIncomeViewController.h"
#include "Classes/screens/entry/RecurringIncomeViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/Clock.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/NavigationController.h"

namespace {

using namespace entrytest;

// Noon is twelve hours from either midnight, so a clock shift of an hour cannot move the value to
// a neighbouring date.
fnd::Date day(int y, int m, int dd) { return {testenv::localTime(y, m, dd, 12)}; }

// Records whether each answer from the form asks for a reload, so a test can tell no answer at all
// from an answer of false.
struct RecurringIncomeObserver : ViewControllerObserver {
    void viewController(ui::ViewController&, bool needsReload, const fnd::Value&) override {
        answers.push_back(needsReload);
    }
    std::vector<bool> answers;
};

class AddRecurringIncomeViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        useHome("USD", "en_US");
    }
    // Hands the form its delegate and record before it is shown. A failed ASSERT in here leaves
    // this helper only, and the calling test goes on.
    void open(bool stored = false) {
        form = ScreenCatalogue::open<AddRecurringIncomeViewController>("AddRecurringIncomeViewController");
        form->delegate = &observer;
        if (stored) {
            RecurringIncomeViewController list;
            list.setupItems();
            ASSERT_EQ(list.items().size(), 1u);
            // The form gets an object of its own, because the list it is made from ends with this
            // block.
            form->recurringIncome = std::make_shared<RecurringIncome>(list.items().front());
        }
        show(ui::NavigationController::withRoot(form));
        d.layout();
    }
    // Plays the amount pad's answer. The pad is never shown and serves only as the sender; both
    // amounts are the same because the currency is the home one.
    void enterAmount(const std::string& amount) {
        auto pad = ScreenCatalogue::open<AmountInputController>("AmountInputController");
        form->aiControllerDone(*pad, "USD", amount, amount);
    }
    void pickDates(fnd::Date start, std::optional<fnd::Date> end, bool now) {
        form->childControllerDone(*form, false, "SelectDate", start, end ? fnd::Value(*end) : fnd::Value(), now, {});
    }
    // Sorts in the inner query, so that group_concat joins the dates in calendar order.
    static std::string incomeDates() {
        return value("SELECT group_concat(date, ' ') FROM (SELECT date FROM Income ORDER BY date);");
    }

    RecurringIncomeObserver observer;
    std::shared_ptr<AddRecurringIncomeViewController> form;
};

TEST_P(AddRecurringIncomeViewControllerTest, EachCheckStopsTheSaveWithItsMessageInOrder) {
    const int euros = addAccount("Euros", "Bank", 0, 0, std::string("EUR"));
    open();
    EXPECT_EQ(d.title(), "Add Recurring Income");
    EXPECT_EQ(d.text("recurringTextField"), "Every month");
    struct Step {
        std::function<void()> change;
        const char* message;
    };
    // The changes build on one another: each step cures the complaint before it and runs into the
    // next check, which is how the order is proved.
    const Step steps[] = {
        {[] {}, "Description required"},
        {[&] { ASSERT_TRUE(d.type("name", "Rent from O'Neil")); }, "Amount cannot to be 0.0"},
        {[&] { enterAmount("-3.00"); }, "Next income date required"},
        {[&] {
             // A date is given and, in the same step, a EUR account against an amount in USD, so
             // the currency check is the one left to fail.
             pickDates(day(2026, 12, 14), std::nullopt, false);
             form->childControllerDone(*form, false, "AddIncomeTo", euros, "Euros");
         },
         "Currency does not match account"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.message);
        step.change();
        ASSERT_TRUE(d.tap("Save"));
        EXPECT_EQ(d.text("statusLabel"), step.message);
        EXPECT_EQ(value("SELECT count(*) FROM RecurringIncome;"), "0");
        EXPECT_TRUE(observer.answers.empty());
    }
    // Key 0 with an empty name takes the account away again, so there is no currency left to
    // disagree with and the save goes through.
    form->childControllerDone(*form, false, "AddIncomeTo", 0, "");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(observer.answers, std::vector<bool>{true});
    // A negative amount is accepted, as the check refuses zero, and the apostrophe in the name is
    // stored unchanged.
    EXPECT_EQ(value("SELECT name || ':' || amount || ':' || generateNow FROM RecurringIncome;"),
              "Rent from O'Neil:-3.0:N");
    EXPECT_EQ(value("SELECT count(*) FROM Income;"), "0");
}

// Twice a month generated now: the 1st and the 16th through the end date, the end day included.
TEST_P(AddRecurringIncomeViewControllerTest, GeneratingNowCreatesEveryDateThroughTheEnd) {
    open();
    ASSERT_TRUE(d.type("name", "Pay"));
    enterAmount("500.00");
    // Code 10 is the twice-a-month period, as the next line confirms.
    form->childControllerDone(*form, false, "RecurringPeriod", 10, "");
    EXPECT_EQ(d.text("recurringTextField"), "Twice a month");
    pickDates(day(2027, 1, 1), day(2027, 2, 16), true);
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(incomeDates(), "2027-01-01 2027-01-16 2027-02-01 2027-02-16");
    // All four incomes carry one and the same positive key, which ties them to their series.
    EXPECT_EQ(value("SELECT count(DISTINCT recurringKey) FROM Income WHERE recurringKey > 0;"), "1");
}

// Saved again without generate-now, the entries of today and before stay, the later ones go, and
// the daily generation continues after today without adding any date twice.
TEST_P(AddRecurringIncomeViewControllerTest, SwitchingGenerateNowOffLeavesNoDuplicateForTheDailyGeneration) {
    ASSERT_TRUE(DbSync::setDeviceID(DbSync::getDeviceID()));
    open();
    ASSERT_TRUE(d.type("name", "Pay"));
    enterAmount("500.00");
    // The period is left at every month. From 13 October the fifth date is 13 February; 13 March
    // would fall after the end on 1 March.
    pickDates(day(2026, 10, 13), day(2027, 3, 1), true);
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(incomeDates(), "2026-10-13 2026-11-13 2026-12-13 2027-01-13 2027-02-13");

    open(true);
    EXPECT_EQ(d.title(), "Update Recurring Income");
    EXPECT_EQ(d.text("nextIncomeDateCaption"), "Starting on");
    pickDates(day(2026, 10, 13), day(2027, 3, 1), false);
    ASSERT_TRUE(d.tap("Save"));
    // The split needs today to lie from 13 December to 12 January: the three dates up to then
    // stay, and the two later ones are removed.
    EXPECT_EQ(incomeDates(), "2026-10-13 2026-11-13 2026-12-13");
    // The next date to generate is the first one removed, so the daily run neither repeats 13
    // December nor skips 13 January.
    EXPECT_EQ(value("SELECT nextGenDate || ' ' || generateNow FROM RecurringIncome;"), "2027-01-13 N");

    // By 20 February two dates are due, 13 January and 13 February, and a single run must catch up
    // on both.
    fnd::Clock::setManual(testenv::localTime(2027, 2, 20, 9));
    EXPECT_TRUE(RecurringEntryGeneration::generateRecurringIncomes());
    EXPECT_EQ(incomeDates(), "2026-10-13 2026-11-13 2026-12-13 2027-01-13 2027-02-13");
}

TEST_P(AddRecurringIncomeViewControllerTest, DeletingRemovesTheLaterEntriesOnly) {
    open();
    ASSERT_TRUE(d.type("name", "Pay"));
    enterAmount("5.00");
    pickDates(day(2026, 11, 1), day(2027, 1, 1), true);
    ASSERT_TRUE(d.tap("Save"));
    open(true);
    ASSERT_TRUE(d.tap("Delete Recurring Income"));
    ASSERT_TRUE(d.pressSheetButton("OK"));
    EXPECT_EQ(value("SELECT count(*) FROM RecurringIncome;"), "0");
    // The series row is gone, yet the incomes of 1 November and 1 December outlive it; just 1
    // January 2027 goes.
    EXPECT_EQ(incomeDates(), "2026-11-01 2026-12-01");
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, AddRecurringIncomeViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
