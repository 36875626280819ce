/*
 * Runs the recurring transfer form from its list, with today fixed at 13 December 2026, and checks
 * the Transfer and RecurringTransfer rows that result. The list is the root of a navigation
 * controller and the form is pushed on top of it, so whether a save succeeded shows in which
 * screen is on top. The tests fill the form through its fields and its picker callbacks, save, and
 * often reopen the stored row to edit or delete it. Others cover a refused insert, which must
 * leave nothing behind, and the amounts and schedules the list shows.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/RecurringEntryGeneration.h"
#include "Classes/screens/entry/AddRecurringTransferViewController.h"
#include "Classes/screens/entry/RecurringTransferViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/NavigationController.h"

namespace {

using entrytest::addAccount;

class AddRecurringTransferViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // The expected dates count from this day, and the default end date the form offers follows
        // from it, so the clock is set before a form is opened.
        fnd::Clock::setManual(testenv::localTime(2026, 12, 13));
        // The home currency is GBP, with one euro worth 0.5 pounds; the savings account is added
        // without naming a currency.
        entrytest::useHome("GBP", "en_GB");
        exec("INSERT INTO Currency (code, locale, name, exchangeRate) VALUES ('EUR', 'fr_FR', 'Euro (EUR)', '0.5');");
        pounds = addAccount("Pounds", "Checking", 0, 0, "GBP");
        savings = addAccount("Savings", "Savings", 0, 1);
        euros = addAccount("Euros", "Checking", 0, 2, "EUR");
        list = ScreenCatalogue::open<RecurringTransferViewController>("RecurringTransferViewController");
        nav = ui::NavigationController::withRoot(list);
        show(nav);
        d.layout();
    }
    // The form on a new recurring transfer (row -1) or on the list's row.
    std::shared_ptr<AddRecurringTransferViewController> open(int row = -1) {
        // A new form comes from the list's add action, an existing one from selecting its row. The
        // row check is an EXPECT because ASSERT cannot be used in a function that returns a value.
        if (row < 0)
            list->addRecurringTransfer();
        else
            EXPECT_TRUE(d.selectRow(ui::IndexPath{0, row}));
        d.layout();
        // The result is null when the screen on top is not the form, for example when the row
        // could not be selected.
        return std::dynamic_pointer_cast<AddRecurringTransferViewController>(nav->topViewController());
    }
    // Pounds to savings every `frequency` from `start`, as the pickers answer.
    void fill(AddRecurringTransferViewController& form, const std::string& amount, int frequency, double start,
              std::optional<double> end, bool generateNow) {
        // The fields are looked up on the screen in view, so the form passed in has to be the one
        // on top.
        d.find<ui::TextField>("name")->setText("Rainy day");
        form.childControllerDone(form, true, "FromAccount", pounds, "Pounds");
        form.childControllerDone(form, true, "ToAccount", savings, "Savings");
        // The pad is a throwaway sender; only the currency and the two amounts matter here.
        form.aiControllerDone(*std::make_shared<AmountInputController>(), "GBP", amount, amount);
        form.childControllerDone(form, false, "RecurringPeriod", frequency, nullptr);
        answerDates(form, start, end, generateNow);
    }
    static void answerDates(AddRecurringTransferViewController& form, double start, std::optional<double> end,
                            bool generateNow) {
        // An absent end is passed as an empty value, which an edit uses to take the end date off a
        // series.
        form.childControllerDone(form, true, "SelectDate", fnd::Date{start},
                                 end ? fnd::Value(fnd::Date{*end}) : fnd::Value(), generateNow, nullptr);
    }
    // std::stoi throws on text that is not a number, so the query has to yield one, as count(*)
    // does even without rows.
    int count(const std::string& sql) { return std::stoi(value(sql)); }
    bool isOpen(const std::shared_ptr<AddRecurringTransferViewController>& form) {
        // Compares identity, so a second form on top would not count as the same one.
        return nav->topViewController() == form;
    }
    std::string transfers() {
        // Orders by date and then by key, which gives transfers on one date a fixed place in the
        // joined text.
        return value(
            "SELECT group_concat(transferDate || ' ' || amount, ', ') FROM (SELECT * FROM Transfer ORDER BY "
            "transferDate, key);");
    }

    std::shared_ptr<RecurringTransferViewController> list;
    std::shared_ptr<ui::NavigationController> nav;
    int pounds = 0, savings = 0, euros = 0;
};

TEST_P(AddRecurringTransferViewControllerTest, ANewWeeklySeriesWithTheDefaultEndIsWrittenAtOnce) {
    auto form = open();
    EXPECT_TRUE(form->generateNow());
    // Stops the test here if there is no end date, because the next line dereferences it.
    ASSERT_TRUE(form->endDate());
    const double end = form->endDate()->secondsSince1970;
    // The offered end is a year and a day after today.
    EXPECT_EQ(end, testenv::localTime(2027, 12, 14));
    // Code 6 is the weekly period. 52 weeks after 14 December 2026 is 13 December 2027, and the
    // next step would pass the end on the 14th, so 1 + 52 = 53 transfers are written.
    fill(*form, "10", 6, testenv::localTime(2026, 12, 14), end, true);
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_FALSE(isOpen(form));
    const int key = count("SELECT key FROM RecurringTransfer;");
    // Counting by key and notes also proves that each transfer is tied to its series and carries
    // the series name as its notes.
    EXPECT_EQ(count(fnd::sql("SELECT count(*) FROM Transfer WHERE recurringKey = %d AND notes = 'Rainy day';", key)),
              53);
    EXPECT_EQ(value("SELECT min(transferDate) || ' ' || max(transferDate) FROM Transfer;"), "2026-12-14 2027-12-13");
    ASSERT_EQ(list->items().size(), 1u);
    EXPECT_EQ(list->items()[0].name, "Rainy day");
}

TEST_P(AddRecurringTransferViewControllerTest, SaveChecksTheFieldsInOrderAndTheSpan) {
    // One attempt to save. The fields say what is filled in, and the message is the one complaint
    // expected.
    struct Case {
        const char* name;
        const char* description;
        int to;  // 0 none, 1 savings, 2 pounds (the from account)
        const char* amount;
        int frequency;
        bool date;
        const char* message;  // nullptr: the span alert
    };
    // The first case leaves several fields wrong at once, so its message shows that the
    // description is checked before the rest. The later cases fill in what earlier checks ask for.
    // The last is valid field by field, but daily from 14 December 2026 to 14 December 2027 comes
    // to 366 transfers at once.
    const Case cases[] = {
        {"no description comes first", "", 0, "0", 0, false, "Description required"},
        {"no to account", "Rent", 0, "5", 0, true, "Select to account"},
        {"the same account", "Rent", 2, "5", 0, true, "From and To accounts are same"},
        {"zero", "Rent", 1, "0", 0, true, "Amount needs to be > 0.0"},
        {"negative", "Rent", 1, "-1", 0, true, "Amount needs to be > 0.0"},
        {"no date", "Rent", 1, "5", 0, false, "Next transfer date required"},
        {"daily for a year at once", "Rent", 1, "5", 9, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = open();
        d.find<ui::TextField>("name")->setText(c.description);
        form->childControllerDone(*form, true, "FromAccount", pounds, "Pounds");
        // Zero leaves the account unpicked; 2 picks the from account again to provoke the
        // same-account message.
        if (c.to) form->childControllerDone(*form, true, "ToAccount", c.to == 1 ? savings : pounds, "to");
        d.find<ui::TextField>("currencyAmount")->setText(c.amount);
        form->childControllerDone(*form, false, "RecurringPeriod", c.frequency, nullptr);
        // Keeps the form's own default end, so the span tested is the one a person gets without
        // touching it.
        if (c.date) answerDates(*form, testenv::localTime(2026, 12, 14), form->endDate()->secondsSince1970, true);
        ASSERT_TRUE(d.tap("Save"));
        if (c.message) {
            EXPECT_EQ(d.text("statusLabel"), c.message);
        } else {
            ASSERT_TRUE(d.alert());
            EXPECT_EQ(d.alert()->title(), "Attempt to generate too many future entries");
            // The alert has to be dismissed before the form's Cancel is tapped below.
            ASSERT_TRUE(d.pressAlertButton("OK"));
        }
        EXPECT_TRUE(isOpen(form));
        EXPECT_EQ(count("SELECT count(*) FROM RecurringTransfer;"), 0);
        // Cancel goes back to the list, from which the next case opens a fresh form; without it
        // the forms would pile up.
        ASSERT_TRUE(d.tap("Cancel"));
    }
}

TEST_P(AddRecurringTransferViewControllerTest, EditingReplacesOnlyTheTransfersAfterToday) {
    auto form = open();
    // The start lies a month before today, and the past dates are written as well. Code 0 is the
    // monthly period, and the end day itself counts.
    fill(*form, "10", 0, testenv::localTime(2026, 11, 13), testenv::localTime(2027, 2, 13), true);
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(transfers(), "2026-11-13 10.0, 2026-12-13 10.0, 2027-01-13 10.0, 2027-02-13 10.0");

    form = open(0);
    EXPECT_EQ(d.text("nextTransferDateCaption"), "Starting on");
    d.find<ui::TextField>("currencyAmount")->setText("12");
    form->childControllerDone(*form, true, "ToAccount", savings, "Savings");
    ASSERT_TRUE(d.tap("Save"));
    // Today's transfer of 13 December keeps the old amount; only the dates after today are written
    // anew with 12.
    EXPECT_EQ(transfers(), "2026-11-13 10.0, 2026-12-13 10.0, 2027-01-13 12.0, 2027-02-13 12.0");

    // Generate-now switched off: the daily generation takes over after the dates already written.
    form = open(0);
    // Drops the end date and generate-now together, while the start stays as it was.
    answerDates(*form, testenv::localTime(2026, 11, 13), std::nullopt, false);
    ASSERT_TRUE(d.tap("Save"));
    // In SQL, joining NULL to a text gives NULL, so ifnull keeps the row readable when there is no
    // end date; hence the trailing space in the expected text.
    EXPECT_EQ(value("SELECT nextGenDate || ' ' || generateNow || ' ' || ifnull(endDate, '') FROM RecurringTransfer;"),
              "2027-01-13 N ");
    EXPECT_EQ(transfers(), "2026-11-13 10.0, 2026-12-13 10.0");
    // One day past 13 January, so exactly one monthly date is due. It comes with the edited amount
    // of 12, not the original 10.
    fnd::Clock::setManual(testenv::localTime(2027, 1, 14));
    EXPECT_TRUE(RecurringEntryGeneration::generateRecurringTransfers());
    EXPECT_EQ(transfers(), "2026-11-13 10.0, 2026-12-13 10.0, 2027-01-13 12.0");
}

TEST_P(AddRecurringTransferViewControllerTest, ASeriesIsWrittenWholeOrNotAtAll) {
    // The trigger refuses the third of the four monthly dates, so two transfers have already been
    // accepted when the series fails.
    exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON Transfer WHEN NEW.transferDate = '2027-02-14' BEGIN SELECT "
        "RAISE(ABORT, 'refused'); END;");
    auto form = open();
    fill(*form, "10", 0, testenv::localTime(2026, 12, 14), testenv::localTime(2027, 3, 14), true);
    ASSERT_TRUE(d.tap("Save"));
    // The form stays open with its values, which is what allows the second save below.
    EXPECT_TRUE(isOpen(form));
    EXPECT_EQ(d.text("statusLabel"), "Couldn't save the recurring transfer; no transfer was written");
    EXPECT_EQ(count("SELECT count(*) FROM RecurringTransfer;"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM Transfer;"), 0);
    // The account entries have to be undone along with the transfers, or the balances would count
    // money that never moved.
    EXPECT_EQ(count("SELECT count(*) FROM AccountTrans;"), 0);

    exec("DROP TRIGGER refuse;");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_FALSE(isOpen(form));
    // Four and not more: the failed attempt left no rows for the retry to add to.
    EXPECT_EQ(count("SELECT count(*) FROM Transfer;"), 4);
}

TEST_P(AddRecurringTransferViewControllerTest, DeletingKeepsThePastTransfers) {
    auto form = open();
    fill(*form, "10", 0, testenv::localTime(2026, 11, 13), testenv::localTime(2027, 2, 13), true);
    ASSERT_TRUE(d.tap("Save"));
    form = open(0);
    ASSERT_TRUE(d.tap("trashButton"));
    ASSERT_TRUE(d.pressSheetButton("OK"));
    EXPECT_FALSE(isOpen(form));
    // The list is not reloaded by the test; it has dropped the row by itself once the form closed.
    EXPECT_TRUE(list->items().empty());
    EXPECT_EQ(transfers(), "2026-11-13 10.0, 2026-12-13 10.0");
}

TEST_P(AddRecurringTransferViewControllerTest, TheListShowsAnAmountInTheCurrencyItArrivesIn) {
    // In the second row amount and currencyAmount differ on purpose, 40 against 20.00, so the text
    // shown tells which of the two was used.
    exec(
        fnd::sql("INSERT INTO RecurringTransfer (name, fromAccount, toAccount, amount, timesAYear, nextGenDate, "
                 "currency, currencyAmount, generateNow) VALUES ('Euro to euro', %d, %d, 80, 0, '2027-01-05', 'EUR', "
                 "'80.00', 'N'), ('Pounds to euros', %d, %d, 40, 6, '2027-01-05', 'GBP', '20.00', 'N');",
                 euros, euros, pounds, euros));
    list->setupItems();
    ASSERT_EQ(list->items().size(), 2u);
    EXPECT_EQ(RecurringTransferViewController::amountText(list->items()[0]),
              BVAppSettings::getPrintStringForAmount("80.00", "EUR"));
    // The same 80 written as a home amount must look different, or the check above would prove
    // nothing about the currency.
    EXPECT_NE(RecurringTransferViewController::amountText(list->items()[0]),
              BVAppSettings::getPrintStringForAmount(80.0));
    // The text is built from currencyAmount in its own currency, 20.00 GBP, and not from the 40 in
    // amount.
    EXPECT_EQ(RecurringTransferViewController::amountText(list->items()[1]),
              BVAppSettings::getPrintStringForAmount("20.00", "GBP"));
    // Code 6 reads as every week, and 5 January 2027 is written with the month first.
    EXPECT_EQ(RecurringTransferViewController::scheduleText(list->items()[1]), "Every week. Next transfer: 1/5/27");

    // With yen at home, euros and dinars keep their own decimals.
    entrytest::useHome("JPY", "ja_JP");
    exec("INSERT INTO Currency (code, locale, name) VALUES ('KWD', 'en_KW', 'Kuwaiti Dinar (KWD)');");
    const int dinars = entrytest::addAccount("Dinars", "Cash", 0, 3, "KWD"),
              more = entrytest::addAccount("More dinars", "Cash", 0, 4, "KWD");
    // Just the euro-to-euro row is stored in EUR, so the pounds row keeps its 20.00.
    exec(fnd::sql("UPDATE RecurringTransfer SET amount = 12.34, currencyAmount = '12.34' WHERE currency = 'EUR';"));
    exec(
        fnd::sql("INSERT INTO RecurringTransfer (name, fromAccount, toAccount, amount, timesAYear, nextGenDate, "
                 "currency, currencyAmount, generateNow) VALUES ('Dinars', %d, %d, 1.234, 0, '2027-01-05', 'KWD', "
                 "'1.234', 'N');",
                 dinars, more));
    list->setupItems();
    ASSERT_EQ(list->items().size(), 3u);
    // The euro row follows the fr_FR locale stored with the currency: a decimal comma, then a
    // no-break space and the sign. Yen, which have no decimals, leave the cents untouched.
    EXPECT_EQ(RecurringTransferViewController::amountText(list->items()[0]), "12,34\u00a0\u20ac");
    // All three decimals of the dinar amount are kept.
    EXPECT_EQ(RecurringTransferViewController::amountText(list->items()[2]), "KWD\u00a01.234");
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, AddRecurringTransferViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
