/*
 * Drives the recurring expense form from its first field to the rows it leaves in the ledger. The
 * helpers answer the form as its child screens would, through its delegate methods, and the tests
 * then tap Save or Delete and compare the stored definition and the generated expenses. A
 * successful save pops the form, so formShown() tells a refused save from an accepted one. The
 * expected dates depend on the test clock, whose today is 2026-12-13 unless a test moves it. A
 * second fixture repeats the entry steps to probe how far ahead a series may be generated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/RecurringEntryGeneration.h"
#include "Classes/ledger/core/RecurringSchedule.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/screens/entry/RecurringExpenseListViewController.h"
#include "Classes/screens/entry/RecurringExpenseViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/NavigationController.h"

namespace {

using namespace entrytest;

// Keys of the seeded category and subcategory; pickCategory() has to answer with the same keys and
// names that SetUp() stored.
constexpr int kKids = 900, kLunch = 901;

// Noon leaves room on both sides: adding days as multiples of 86400 seconds still lands on the
// intended calendar day when a clock change shifts the result by an hour.
fnd::Date noonOf(int y, int m, int dd) { return {testenv::localTime(y, m, dd, 12)}; }

class RecurringExpenseViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        useHome("USD", "en_US");
        // Both names hold an apostrophe, so every test that picks the category also takes quoted
        // names through the save.
        addCategory(kKids, "Kid's", 0, kLunch, "O'Brien lunch");
    }
    // Without a row the form starts a new definition; with one it edits a copy of it. The row is
    // set before the push so that the form has it when it first appears, and the plain controller
    // underneath gives a successful save something to return to.
    std::shared_ptr<RecurringExpenseViewController> open(std::optional<RecurringExpense> row = std::nullopt) {
        form = ScreenCatalogue::open<RecurringExpenseViewController>("RecurringExpenseViewController");
        if (row) form->recurringExpense = std::make_shared<RecurringExpense>(*row);
        nav = ui::NavigationController::withRoot(std::make_shared<ui::ViewController>());
        show(nav);
        nav->pushViewController(form, false);
        d.layout();
        return form;
    }
    // The stored definition as the list reads it.
    static RecurringExpense stored() {
        // The list controller is used without being shown: setupItems() alone reads the table.
        // Expects exactly one definition to be stored.
        RecurringExpenseListViewController list;
        list.setupItems();
        EXPECT_EQ(list.items().size(), 1u);
        return list.items().front();
    }
    void pickCategory() { form->categorySelectControllerSelectedCategory("Kid's", "O'Brien lunch", kKids, kLunch); }
    // The pad is opened only to be passed as the sender. The same figure goes in for both amounts,
    // so the helper does not convert between currencies.
    void enterAmount(const std::string& amount, const std::string& currency = "USD") {
        auto pad = ScreenCatalogue::open<AmountInputController>("AmountInputController");
        form->aiControllerDone(*pad, currency, amount, amount);
    }
    // The context string tells the form which of its fields the answer belongs to; "SelectDate"
    // and "PayFrom" work the same way. The form passes itself as the sender.
    void pickFrequency(int code) { form->childControllerDone(*form, false, "RecurringPeriod", code, ""); }
    // A missing end date is passed as a null value, and now is the generate-now choice that
    // travels with the dates.
    void pickDates(fnd::Date start, std::optional<fnd::Date> end, bool now) {
        form->childControllerDone(*form, false, "SelectDate", start, end ? fnd::Value(*end) : fnd::Value(), now, {});
    }
    bool formShown() const { return nav->topViewController() == form; }
    // "date:amount:notes" of each generated expense, by date.
    static std::vector<std::string> generated() {
        std::vector<std::string> out;
        // The condition on recurringKey leaves out expenses that no longer belong to a definition,
        // since deleting one sets the key of its remaining expenses to 0. Amounts come back as
        // numbers turned into text, so "25.00" reads as "25.0".
        fnd::SqlStatement rows(Utilities::theDateBase(),
                               "SELECT date || ':' || amount || ':' || notes FROM Expense WHERE recurringKey > 0 "
                               "ORDER BY date, key;");
        while (rows.step()) out.push_back(rows.columnText(0));
        return out;
    }

    std::shared_ptr<RecurringExpenseViewController> form;
    std::shared_ptr<ui::NavigationController> nav;
};

TEST_P(RecurringExpenseViewControllerTest, EachCheckStopsTheSaveWithItsMessageInOrder) {
    // The account is in EUR while the amount below is entered in USD, which sets up the last of
    // the four refusals.
    const int euroAccount = addAccount("Euro", "Bank", 0, 0, std::string("EUR"));
    open();
    EXPECT_EQ(form->navigationItem().title(), "Recurring Expense");
    EXPECT_EQ(d.text("nextExpenseDateField"), "") << "a new definition has no date yet";
    struct Step {
        std::function<void()> change;
        const char* message;
    };
    // The steps build on each other: each change satisfies the check that failed before it, so the
    // next message in line must appear. The first step changes nothing and meets the empty form.
    const Step steps[] = {
        {[] {}, "Category required"},
        {[&] { pickCategory(); }, "Amount needs to be > 0"},
        {[&] { enterAmount("-5.00"); }, "Next expense date required"},
        {[&] {
             pickDates(noonOf(2026, 12, 14), noonOf(2027, 1, 14), true);
             form->childControllerDone(*form, false, "PayFrom", euroAccount, "Euro");
         },
         "Currency does not match account"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.message);
        step.change();
        ASSERT_TRUE(d.tap("Save"));
        EXPECT_EQ(d.text("messageLabel"), step.message);
        EXPECT_FALSE(d.find("messageLabel")->isHidden());
        // Counted after each refusal, so a check that shows its message but still writes would be
        // caught.
        EXPECT_EQ(value("SELECT count(*) FROM RecurringExpense;"), "0");
        EXPECT_TRUE(formShown());
    }
    // An account without a currency keeps the home currency; a negative amount (a refund that
    // recurs) passes, only zero is refused.
    const int plainAccount = addAccount("Plain", "Bank", 0);
    // Choosing this account replaces the EUR one and clears the last obstacle; the category,
    // amount and dates from the steps above are still in the form.
    form->childControllerDone(*form, false, "PayFrom", plainAccount, "Plain");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_FALSE(formShown());
    EXPECT_EQ(value("SELECT count(*) FROM RecurringExpense;"), "1");
    EXPECT_EQ(value("SELECT currencyAmount FROM RecurringExpense;"), "-5.00");
}

// A new definition generating now: the definition and one expense per date from the start through
// the end, names with quotes found and notes stored as they are.
TEST_P(RecurringExpenseViewControllerTest, ANewDefinitionGeneratingNowWritesItsExpensesThroughTheEndDate) {
    open();
    pickCategory();
    enterAmount("25.00");
    // No frequency is picked, so the default of every month applies: the 14th of December,
    // January, February and March makes four expenses, with the end date included.
    pickDates(noonOf(2026, 12, 14), noonOf(2027, 3, 14), true);
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_FALSE(formShown());
    const RecurringExpense r = stored();
    // The definition keeps its start date as the next date even though the whole series has been
    // written; this is what fills the date field when it is edited.
    EXPECT_EQ(r.nextGenDate, "2026-12-14");
    EXPECT_EQ(r.endDate, "2027-03-14");
    EXPECT_TRUE(r.generateNow);
    EXPECT_EQ(r.subCatName, "O'Brien lunch");
    EXPECT_EQ(generated(),
              (std::vector<std::string>{"2026-12-14:25.0:Recurring expense", "2027-01-14:25.0:Recurring expense",
                                        "2027-02-14:25.0:Recurring expense", "2027-03-14:25.0:Recurring expense"}));
}

// One failing expense undoes the whole save: no definition, no expense, no account movement; the
// form says so and Save works again.
TEST_P(RecurringExpenseViewControllerTest, AGenerateNowSeriesIsWrittenWholeOrNotAtAll) {
    const int account = addAccount("Bank", "Bank", 0);
    // The trigger refuses the second of the four dates. The first expense has been inserted by
    // then, so the test covers undoing finished writes and not merely stopping early.
    exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON Expense WHEN NEW.date = '2027-01-14' BEGIN SELECT RAISE(ABORT, "
        "'refused'); END;");
    open();
    pickCategory();
    enterAmount("25.00");
    form->childControllerDone(*form, false, "PayFrom", account, "Bank");
    pickDates(noonOf(2026, 12, 14), noonOf(2027, 3, 14), true);
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_TRUE(formShown());
    EXPECT_EQ(d.text("messageLabel"), "Couldn't save the recurring expense: nothing was saved");
    // The three counts are joined as text, so "000" means that the definitions, expenses and
    // account entries are all empty.
    EXPECT_EQ(value("SELECT (SELECT count(*) FROM RecurringExpense) || (SELECT count(*) FROM Expense) || (SELECT "
                    "count(*) FROM AccountTrans);"),
              "000");
    EXPECT_TRUE(form->navigationItem().rightBarButtonItem()->isEnabled());

    // While the writes run, Save is disabled.
    exec("DROP TRIGGER refuse;");
    // Shared ownership lets the hook and the test use the same vector after the hook has been
    // moved into the installed set.
    auto saveEnabled = std::make_shared<std::vector<bool>>();
    LedgerHooks::Hooks hooks;
    // Installing replaces the hooks as a set, so the current device kind is captured first and
    // handed on to the new set.
    hooks.deviceKind = [kind = LedgerHooks::deviceKind()] { return kind; };
    // Called during the save, which makes it a place to sample the button while the writes are
    // under way. The weak pointer keeps the hook from extending the form's life.
    hooks.refreshHomeSection = [saveEnabled, weak = std::weak_ptr<RecurringExpenseViewController>(form)](int) {
        if (auto shown = weak.lock()) saveEnabled->push_back(shown->navigationItem().rightBarButtonItem()->isEnabled());
    };
    LedgerHooks::install(std::move(hooks));
    ASSERT_TRUE(d.tap("Save"));
    // Taken out before the assertions that follow, so that a failure there cannot leave this hook
    // behind for another test.
    LedgerHooks::reset();
    // Without this the count of enabled samples below would also be zero if the hook had never
    // run.
    ASSERT_FALSE(saveEnabled->empty());
    EXPECT_EQ(std::count(saveEnabled->begin(), saveEnabled->end(), true), 0);
    EXPECT_FALSE(formShown());
    // The form kept its entries through the failed save, so the second tap writes the four dates
    // without anything being entered again.
    EXPECT_EQ(generated().size(), 4u);
}

// Saved again with generate-now off, a definition whose entries were generated from a past start
// keeps those of today and before and waits for its first date after today: the next daily runs add
// each later date once.
TEST_P(RecurringExpenseViewControllerTest, SwitchingGenerateNowOffLeavesNoDuplicateForTheDailyGeneration) {
    ASSERT_TRUE(DbSync::setDeviceID(DbSync::getDeviceID()));
    open();
    pickCategory();
    enterAmount("10.00");
    pickFrequency(6);
    // Weekly from December 1 to January 26, both included, gives nine dates: five in December and
    // four in January.
    pickDates(noonOf(2026, 12, 1), noonOf(2027, 1, 26), true);
    ASSERT_TRUE(d.tap("Save"));
    ASSERT_EQ(generated().size(), 9u);

    open(stored());
    EXPECT_EQ(d.text("nextExpenseDateField"), "Dec 1, 2026");
    // The dates stay as they were; only generate-now changes. Of the nine expenses, the two up to
    // today remain and the seven later ones are removed.
    pickDates(noonOf(2026, 12, 1), noonOf(2027, 1, 26), false);
    ASSERT_TRUE(d.tap("Save"));
    // Counting on by weeks from December 1, the first date after December 13 is December 15.
    // Starting again from December 1 would make the daily run write the first two dates twice.
    EXPECT_EQ(stored().nextGenDate, "2026-12-15");
    EXPECT_FALSE(stored().generateNow);
    EXPECT_EQ(generated(),
              (std::vector<std::string>{"2026-12-01:10.0:Recurring expense", "2026-12-08:10.0:Recurring expense"}));

    // The first run, on December 30, catches up on the 15th, 22nd and 29th; the second, on January
    // 6, adds only January 5.
    fnd::Clock::setManual(testenv::localTime(2026, 12, 30, 9));
    EXPECT_TRUE(RecurringEntryGeneration::generateRecurringExpenses());
    fnd::Clock::setManual(testenv::localTime(2027, 1, 6, 9));
    EXPECT_TRUE(RecurringEntryGeneration::generateRecurringExpenses());
    EXPECT_EQ(value("SELECT group_concat(date, ' ') FROM (SELECT date FROM Expense ORDER BY date);"),
              "2026-12-01 2026-12-08 2026-12-15 2026-12-22 2026-12-29 2027-01-05");
}

// Saved again generating now, only the dates after today are made anew (with the new amount);
// deleting the definition takes its later expenses along and leaves the earlier ones, unlinked.
TEST_P(RecurringExpenseViewControllerTest, EditingRegeneratesOnlyLaterDatesAndDeletingRemovesThem) {
    open();
    pickCategory();
    enterAmount("10.00");
    // The start lies before today, so the series has one past date, November 20, and three later
    // ones. That split decides what an edit or a deletion may touch.
    pickDates(noonOf(2026, 11, 20), noonOf(2027, 2, 20), true);
    ASSERT_TRUE(d.tap("Save"));
    open(stored());
    EXPECT_EQ(d.text("recurringTextField"), "Every month");
    // Only the amount changes, so the past expense staying at 10.0 beside the others at 12.0 shows
    // which rows were made anew.
    enterAmount("12.00");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(generated(),
              (std::vector<std::string>{"2026-11-20:10.0:Recurring expense", "2026-12-20:12.0:Recurring expense",
                                        "2027-01-20:12.0:Recurring expense", "2027-02-20:12.0:Recurring expense"}));

    open(stored());
    ASSERT_TRUE(d.tap("Delete Recurring Expense"));
    // Deleting asks first; nothing is expected to be gone until the sheet is answered.
    ASSERT_TRUE(d.pressSheetButton("OK"));
    EXPECT_FALSE(formShown());
    EXPECT_EQ(value("SELECT count(*) FROM RecurringExpense;"), "0");
    // Queried directly because generated() skips rows whose recurringKey is 0, and that is the row
    // to be seen here.
    EXPECT_EQ(value("SELECT group_concat(date || ':' || amount || ':' || recurringKey, ' ') FROM Expense;"),
              "2026-11-20:10.0:0")
        << "the earlier expense stays, naming no recurring expense that is gone";
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, RecurringExpenseViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

// The span check of every frequency code, on one device: an end date at the code's limit after a
// future start passes, one day more is refused with the alert and writes nothing; without
// generate-now no limit applies.
class RecurringExpenseSpanTest : public RecurringExpenseViewControllerTest {};

TEST_P(RecurringExpenseSpanTest, EachFrequencyStopsAtItsDayLimit) {
    // One day after the test's today, so the start is in the future and the span runs from the
    // start date, not from the moment of saving.
    const fnd::Date start = noonOf(2026, 12, 14);
    for (int code = 0; code < RecurringSchedule::kFrequencyCount; ++code) {
        const int limit = RecurringSchedule::recurringDayLimits[static_cast<std::size_t>(code)];
        SCOPED_TRACE(code);
        // The previous code leaves a definition and its expenses behind; the counts below need
        // empty tables.
        exec("DELETE FROM RecurringExpense; DELETE FROM Expense;");
        open();
        pickCategory();
        enterAmount("1.00");
        pickFrequency(code);
        // One day past the limit with generate-now on: the refused case.
        pickDates(start, fnd::Date{start.secondsSince1970 + (limit + 1) * 86400.0}, true);
        ASSERT_TRUE(d.tap("Save"));
        ASSERT_NE(d.alert(), nullptr);
        EXPECT_EQ(d.alert()->title(), "Attempt to generate too many future entries");
        // The alert has to be closed before the form can be used again, and the same form then
        // goes on with its entries intact.
        ASSERT_TRUE(d.pressAlertButton("OK"));
        EXPECT_EQ(value("SELECT count(*) FROM RecurringExpense;"), "0");

        // The same overlong span, now without generate-now: the save must go through, which ties
        // the limit to generating in advance.
        pickDates(start, fnd::Date{start.secondsSince1970 + (limit + 1) * 86400.0}, false);
        ASSERT_TRUE(d.tap("Save"));
        EXPECT_EQ(d.alert(), nullptr);
        EXPECT_EQ(value("SELECT count(*) FROM RecurringExpense;"), "1");

        exec("DELETE FROM RecurringExpense;");
        open();
        pickCategory();
        enterAmount("1.00");
        pickFrequency(code);
        // Exactly at the limit, on a fresh form because the last save closed the previous one.
        pickDates(start, fnd::Date{start.secondsSince1970 + limit * 86400.0}, true);
        ASSERT_TRUE(d.tap("Save"));
        EXPECT_EQ(d.alert(), nullptr);
        EXPECT_FALSE(formShown());
        // The number of dates differs by frequency, so the check asks only for a series of more
        // than one expense.
        EXPECT_GT(std::stoi(value("SELECT count(*) FROM Expense;")), 1);
    }
}

// A start today: the days ahead count from the moment of saving, so an end 94 days ahead holds 93
// whole days once the day has begun, and only at midnight 94.
TEST_P(RecurringExpenseSpanTest, TheDaysAheadCountFromTheMomentOfSaving) {
    // The frequency code for every day.
    const int daily = 9;
    const fnd::Date today = noonOf(2026, 12, 13);
    // Noon on March 17, 2027. The end stays fixed while the clock moves through the day, so only
    // the time of saving can change the outcome.
    const fnd::Date end{today.secondsSince1970 + 94 * 86400.0};
    struct Case {
        int hour, minute;
        bool saved;
    };
    // At 0:00 a full 94 days lie ahead and the save is refused; at the three later times part of
    // today is gone, 93 whole days are left and it passes.
    for (const Case c : {Case{0, 0, false}, Case{9, 59, true}, Case{10, 0, true}, Case{23, 59, true}}) {
        SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
        // The clock is set before the form opens, so opening and saving happen at the same moment.
        fnd::Clock::setManual(testenv::localTime(2026, 12, 13, c.hour, c.minute));
        exec("DELETE FROM RecurringExpense; DELETE FROM Expense;");
        open();
        pickCategory();
        enterAmount("1.00");
        pickFrequency(daily);
        pickDates(today, end, true);
        ASSERT_TRUE(d.tap("Save"));
        EXPECT_EQ(d.alert() != nullptr, !c.saved);
        if (d.alert()) {
            ASSERT_TRUE(d.pressAlertButton("OK"));
        }
        EXPECT_EQ(value("SELECT count(*) FROM RecurringExpense;"), c.saved ? "1" : "0");
    }
}

// The limits are a matter of dates and not of layout, so a single device kind is enough for these
// longer loops.
INSTANTIATE_TEST_SUITE_P(OnePhone, RecurringExpenseSpanTest, ::testing::Values(ui::DeviceKind::Phone),
                         testenv::deviceKindName);

}  // namespace
