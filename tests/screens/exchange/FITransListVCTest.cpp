/*
 * The tests open the list of an account's imported rows, press Process and check what reaches the
 * Expense, Income and Transfer tables. Rows are added to FITrans beforehand in state U (needs
 * review), R (ready) or P (processed), and Process moves the ready ones to P once they are
 * written. A short run shows its closing alert as soon as the tap returns, while a long one goes
 * on in the main run loop, which the test has to drive. Other tests cover failed writes, a missing
 * exchange rate, deletion and the order of the rows.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/screens/exchange/FITransListVC.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/NavigationController.h"
#include "ledger/exchange/BankImportTestSupport.h"
#include "support/ScreenFixture.h"

namespace {

class FITransListVCTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        banktest::useHome("USD");
        // One euro is worth 1.10 dollars, the home currency; the expected amounts of the euro card
        // follow from this, such as 25.00 EUR becoming 27.5.
        banktest::addRate("EUR", 1.10);
        card_ = banktest::addAccount("Euro card", "EUR");
        savings_ = banktest::addAccount("Savings");
        sub_ = banktest::addSubCategory("Food", "Groceries", &cat_);
    }
    void open(int account, const std::string& name) {
        list_ = ScreenCatalogue::open<FITransListVC>("FITransListVC");
        // Set before the list is shown, since it tells the list which account's rows to load.
        list_->fiInfo = std::make_shared<FIInfo>(FIInfo::unlinked(account, name));
        show(ui::NavigationController::withRoot(list_));
    }
    static std::string state(int key) {
        return value("SELECT processState FROM FITrans WHERE key = " + std::to_string(key));
    }

    int card_ = 0, savings_ = 0, cat_ = 0, sub_ = 0;
    std::shared_ptr<FITransListVC> list_;
};

using FITransListVCOnPhoneTest = testenv::OnPhone<FITransListVCTest>;

// The number after 'R' is the action: 0 writes an expense, 1 an income, 2 a transfer out of the
// account, 3 a transfer into it, and 4 drops the row. The sixth row is left in the default state,
// so it must survive the run untouched.
TEST_F(FITransListVCOnPhoneTest, ProcessWritesEachReadyRowInTheAccountsCurrencyWithItsHomeValue) {
    const int expense = banktest::addPending(card_, "DEBIT", "Grocer's", "-25.00", "20261201", 'R', 0, cat_, sub_);
    const int income = banktest::addPending(card_, "CREDIT", "Refund", "100.00", "20261202", 'R', 1);
    const int in = banktest::addPending(card_, "CREDIT", "From savings", "100.00", "20261203", 'R', 3, 0, 0, savings_);
    // The text "(null)" is no date, so the transfer is expected under today's date, which is
    // 2026-12-13 in these tests.
    const int out = banktest::addPending(card_, "DEBIT", "To savings", "-10.00", "(null)", 'R', 2, 0, 0, savings_);
    const int dropped = banktest::addPending(card_, "DEBIT", "Dropped", "-1.00", "20261204", 'R', 4);
    const int waiting = banktest::addPending(card_, "DEBIT", "Unknown", "-2.00", "20261205");
    open(card_, "Euro card");
    EXPECT_EQ(d.title(), "Euro card");
    EXPECT_TRUE(d.exists("Ready to process: 5"));
    EXPECT_TRUE(d.exists("Needs review: 1"));

    EXPECT_TRUE(d.tap("Process"));
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->title(), "5 transactions processed");
    EXPECT_TRUE(d.pressAlertButton("OK"));

    // The bank's minus sign is gone from both amounts: -25.00 is stored as 25.00 EUR, and 25.00 ×
    // 1.10 gives the home value 27.5. The bank's name for the row becomes the note.
    EXPECT_EQ(value("SELECT date || '|' || amount || '|' || currency || '|' || currencyAmount || '|' || notes || '|' "
                    "|| payFrom || '|' || subCatKey FROM Expense;"),
              "2026-12-01|27.5|EUR|25.00|Grocer's|" + std::to_string(card_) + "|" + std::to_string(sub_));
    // An income is named after the bank's type, CREDIT, while the row's own name goes to the
    // notes; 100.00 × 1.10 gives 110.0.
    EXPECT_EQ(value("SELECT name || '|' || date || '|' || amount || '|' || currency || '|' || currencyAmount || '|' "
                    "|| notes || '|' || addIncomeTo FROM Income;"),
              "CREDIT|2026-12-02|110.0|EUR|100.00|Refund|" + std::to_string(card_));
    // Transfers: what leaves the from-account in its currency, what arrives in the to-account's.
    EXPECT_EQ(value("SELECT fromAccount || '|' || toAccount || '|' || amount || '|' || currency || '|' || "
                    "currencyAmount FROM Transfer WHERE notes = 'From savings';"),
              std::to_string(savings_) + "|" + std::to_string(card_) + "|100.0|USD|110.00");
    // The other direction: 10.00 EUR leave the card, and 10.00 × 1.10 = 11.0 dollars arrive in
    // Savings. In the transfer above, 100.0 EUR arrive and 110.00 USD leave.
    EXPECT_EQ(value("SELECT transferDate || '|' || fromAccount || '|' || toAccount || '|' || amount || '|' || currency "
                    "|| '|' || currencyAmount FROM Transfer WHERE notes = 'To savings';"),
              "2026-12-13|" + std::to_string(card_) + "|" + std::to_string(savings_) + "|11.0|EUR|10.00");
    for (int key : {expense, income, in, out, dropped}) EXPECT_EQ(state(key), "P") << key;
    EXPECT_EQ(state(waiting), "U");
    // The list is refreshed after the run, so processed rows disappear from it and the one still
    // to be reviewed stays.
    EXPECT_TRUE(d.exists("Unknown"));
    EXPECT_FALSE(d.exists("Dropped"));
    EXPECT_TRUE(d.exists("Ready to process: 0"));
}

TEST_F(FITransListVCOnPhoneTest, ARowWhoseWriteFailsStaysReadyAndIsNamed) {
    // The trigger makes the database refuse each insert into Income, so exactly one of the two
    // rows fails although its data is in order. The other must still go through: one failure does
    // not stop or undo the rest of the run.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON Income BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    const int income = banktest::addPending(savings_, "CREDIT", "Salary", "100.00", "20261202", 'R', 1);
    const int dropped = banktest::addPending(savings_, "DEBIT", "Dropped", "-1.00", "20261204", 'R', 4);
    open(savings_, "Savings");
    EXPECT_TRUE(d.tap("Process"));
    ASSERT_TRUE(d.alert());
    // The title counts the successes alone; the failed row is counted and named in the message.
    EXPECT_EQ(d.alert()->title(), "1 transactions processed");
    EXPECT_NE(d.alert()->message().find("1 could not be processed and are still ready:\nSalary"), std::string::npos);
    EXPECT_TRUE(d.pressAlertButton("OK"));
    // Staying R rather than going back to U lets the row be processed again without another
    // review.
    EXPECT_EQ(state(income), "R");
    EXPECT_EQ(state(dropped), "P");
    EXPECT_EQ(value("SELECT count(*) FROM Income;"), "0");
}

// A row that needs an exchange rate nobody knows is not written; the closing alert offers the rate
// form, and the row goes through once the rate is given. The list shows each amount in dinars.
TEST_F(FITransListVCOnPhoneTest, ARowWaitingForARateNobodyKnowsAsksForIt) {
    // The currency is added without a rate, which is what holds the row back. Dinars have three
    // decimals, so -12.345 also shows whether an amount is cut to two on its way to the list or
    // the ledger.
    banktest::addCurrency("KWD");
    const int dinars = banktest::addAccount("Dinars", "KWD");
    const int fuel = banktest::addPending(dinars, "DEBIT", "Fuel", "-12.345", "20261202", 'R', 0, cat_, sub_);
    open(dinars, "Dinars");
    EXPECT_TRUE(d.exists(BVAppSettings::getPrintStringForAccountAmount(-12.345, "KWD")));
    EXPECT_TRUE(d.tap("Process"));
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->title(), "0 transactions processed");
    EXPECT_NE(d.alert()->message().find("No exchange rate is known for KWD: enter it, then process again."),
              std::string::npos);
    EXPECT_EQ(state(fuel), "R");
    EXPECT_TRUE(d.pressAlertButton("Enter Rate"));
    // The form opens already filled with the pair in question, from KWD to the home currency USD,
    // so the rate is the one thing left to type.
    EXPECT_EQ(d.title(), "Currency");
    EXPECT_EQ(d.text("paidCurrencyField"), "KWD");
    EXPECT_EQ(d.text("defaultCurrencyField"), "USD");
    ASSERT_TRUE(d.type("exchangeRateField", "3.25"));
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(d.title(), "Dinars");

    // The same list is used again: the row was left ready, so a second Process picks it up without
    // any further step.
    EXPECT_TRUE(d.tap("Process"));
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->title(), "1 transactions processed");
    EXPECT_TRUE(d.pressAlertButton("OK"));
    // 12.345 × 3.25 = 40.12125, stored as 40.12 in the home currency, while the dinar amount keeps
    // its three decimals.
    EXPECT_EQ(value("SELECT currencyAmount || ' ' || amount FROM Expense;"), "12.345 40.12");
}

// A long review goes on in slices behind an alert that says how far it got; the app answers between
// the slices, and the work is finished and kept also when the list is closed meanwhile.
TEST_F(FITransListVCOnPhoneTest, ALongReviewShowsItsProgressAndTheAppAnswersMeanwhile) {
    // Two full slices and a partial one: 200 + 200 + 50 = 450. The progress texts below are
    // written out as numbers, so they must change together with kRowsPerSlice.
    const int rows = FITransListVC::kRowsPerSlice * 2 + 50;
    // One transaction around the inserts spares SQLite a commit for each of the 450 rows.
    exec("BEGIN;");
    for (int i = 0; i < rows; ++i)
        banktest::addPending(savings_, "DEBIT", "Shop " + std::to_string(i), "-1.00", "20261201", 'R', 0, cat_, sub_);
    exec("COMMIT;");
    open(savings_, "Savings");
    EXPECT_TRUE(d.tap("Process"));
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->title(), "Processing");
    // The first slice has already run inside the tap; the second is waiting in the run loop.
    EXPECT_EQ(d.alert()->message(), "200 of 450 transactions");
    EXPECT_TRUE(list_->isProcessing());
    EXPECT_FALSE(d.tap("Process")) << "the list lies under the alert";

    std::string seenMeanwhile;
    // This task queues up behind the second slice and ahead of the third, which is posted when the
    // second ends. It therefore sees 400 of 450; if the remaining slices ran in one go, it would
    // find the closing alert instead.
    fnd::RunLoop::main().post([&] { seenMeanwhile = d.alert() ? d.alert()->message() : "no alert"; });
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(seenMeanwhile, "400 of 450 transactions");
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->title(), "450 transactions processed");
    EXPECT_TRUE(d.pressAlertButton("OK"));
    EXPECT_FALSE(list_->isProcessing());
    EXPECT_EQ(value("SELECT count(*) FROM Expense;"), std::to_string(rows));
    EXPECT_TRUE(d.exists("Ready to process: 0"));

    // Closed while it runs: the rows are still processed, once.
    exec("UPDATE FITrans SET processState = 'R'; DELETE FROM Expense;");
    open(savings_, "Savings");
    EXPECT_TRUE(d.tap("Process"));
    // A weak pointer watches the list without keeping it alive. Resetting list_ and showing
    // another root then drop the references of the fixture and the navigation while rows are still
    // to be processed.
    std::weak_ptr<FITransListVC> closed = list_;
    list_.reset();
    show(ui::NavigationController::withRoot(std::make_shared<ui::ViewController>()));
    fnd::RunLoop::main().runUntilIdle();
    // Once the run loop is idle, the finished work no longer holds the closed list either.
    EXPECT_TRUE(closed.expired());
    // Exactly as many expenses as rows: none was lost when the list closed, and none was written
    // twice.
    EXPECT_EQ(value("SELECT count(*) FROM Expense;"), std::to_string(rows));
    EXPECT_EQ(value("SELECT count(*) FROM FITrans WHERE processState = 'P';"), std::to_string(rows));
}

TEST_F(FITransListVCOnPhoneTest, AnEmptyListProcessesNothing) {
    open(savings_, "Savings");
    EXPECT_TRUE(d.exists("Ready to process: 0"));
    EXPECT_TRUE(d.exists("Needs review: 0"));
    // Process can be pressed with nothing ready; it ends at once with a count of zero and the
    // plain closing message, without a part about failures.
    EXPECT_TRUE(d.tap("Process"));
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->title(), "0 transactions processed");
    EXPECT_EQ(d.alert()->message(),
              "You can see the processed transactions in the View Tranactions screen for the account.");
}

TEST_F(FITransListVCOnPhoneTest, DeletingRemovesOnlyTheAccountsUnprocessedRowsOnceConfirmed) {
    banktest::addPending(savings_, "DEBIT", "Waiting", "-1.00");
    banktest::addPending(savings_, "DEBIT", "Ready", "-1.00", "20261201", 'R', 4);
    const int processed = banktest::addPending(savings_, "DEBIT", "Done", "-1.00", "20261201", 'P');
    const int other = banktest::addPending(card_, "DEBIT", "Other", "-1.00");
    open(savings_, "Savings");
    // The handler is called directly instead of tapping a button; the deletion itself still waits
    // for the answer to the alert.
    list_->deleteButtonPressed();
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->title(), "Delete all unprocessed transactions?");
    EXPECT_TRUE(d.pressAlertButton("No"));
    // "No" must leave the rows of both accounts, two unprocessed, one processed and one from the
    // card.
    EXPECT_EQ(value("SELECT count(*) FROM FITrans;"), "4");
    list_->deleteButtonPressed();
    EXPECT_TRUE(d.pressAlertButton("Yes"));
    // The inner ORDER BY hands the keys to group_concat in ascending order, so the processed row,
    // added first, comes before the card's row.
    EXPECT_EQ(value("SELECT group_concat(key) FROM (SELECT key FROM FITrans ORDER BY key);"),
              std::to_string(processed) + "," + std::to_string(other));
    EXPECT_FALSE(d.exists("Waiting"));
}

TEST_P(FITransListVCTest, RowsShowTheirDateStateAndActionNewestFirst) {
    // A bank date may carry a time and a zone; the row shows just its day, 2026-11-01.
    banktest::addPending(savings_, "DEBIT", "Older", "-1.00", "20261101120000[-5:EST]");
    banktest::addPending(savings_, "CREDIT", "Newer", "5.00", "20261130", 'R', 1);
    // The undated row shows today, 2026-12-13, yet "Newer" of 30 November still comes first, so an
    // undated row is not sorted by the day it shows.
    banktest::addPending(savings_, "DEBIT", "Undated", "-3.00", "");
    open(savings_, "Savings");
    ASSERT_EQ(list_->items().size(), 3u);
    EXPECT_EQ(list_->items()[0].name, "Newer");
    EXPECT_TRUE(d.exists("2026-11-30 CREDIT"));
    EXPECT_TRUE(d.exists("Process as Income"));
    EXPECT_TRUE(d.exists("2026-11-01 DEBIT"));
    EXPECT_TRUE(d.exists("2026-12-13 DEBIT")) << "an undated row shows today";
    EXPECT_TRUE(d.exists("Needs review"));
    EXPECT_TRUE(d.tap("Older"));
    EXPECT_EQ(d.title(), "Review");
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, FITransListVCTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
