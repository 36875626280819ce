// Processing ready bank rows: the entries' signs against the account's movement, a row whose write
// fails, work in slices, and the home screen refreshed once for the whole review.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/exchange/FIStatementParser.h"
#include "Classes/ledger/exchange/FIStatementStore.h"
#include "Classes/ledger/exchange/FITransProcessor.h"
#include "Platform/foundation/Format.h"
#include "ledger/exchange/BankImportTestSupport.h"
#include "support/TestEnv.h"

namespace {

// Gives each test two accounts and a category with one subcategory. Most tests insert their bank
// rows directly with addPending, already marked 'R' for ready, so that a failure points at the
// processor and not at the parser or the store.
class FITransProcessorTest : public testenv::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        checking_ = banktest::addAccount("Checking");
        savings_ = banktest::addAccount("Savings");
        // The call returns the subcategory's key and writes the category's key through the
        // pointer.
        sub_ = banktest::addSubCategory("Food", "Groceries", &cat_);
    }
    void TearDown() override {
        // The slices test installs a hook that refers to a map local to its body. That map is gone
        // by now, so the hook must not stay installed.
        LedgerHooks::reset();
        DbTest::TearDown();
    }
    // The listed rows of the account, as the review list holds them.
    static std::vector<FITransaction> listed(int account) {
        // Rows of every state are included, not just the ready ones; the processor has to pick
        // among them.
        std::vector<FITransaction> rows;
        const int count = std::stoi(value(fnd::format("SELECT count(*) FROM FITrans WHERE accountKey = %d;", account)));
        for (int i = 0; i < count; ++i) {
            // Each column is read by a query of its own, so the order by key is what keeps the
            // values of one row together.
            const std::string where =
                fnd::format("FROM FITrans WHERE accountKey = %d ORDER BY key LIMIT 1 OFFSET %d;", account, i);
            rows.push_back({std::stoi(value("SELECT key " + where)), value("SELECT trnType " + where),
                            value("SELECT name " + where), value("SELECT datePosted " + where),
                            value("SELECT trnAmount " + where)});
        }
        return rows;
    }
    // One letter per row of the whole table, whatever the account. The inner query sorts by key
    // because group_concat joins rows in the order it receives them.
    static std::string states() {
        return value("SELECT group_concat(processState, '') FROM (SELECT processState FROM FITrans ORDER BY key);");
    }

    int checking_ = 0, savings_ = 0, cat_ = 0, sub_ = 0;
};

// The account ends where the bank's statement ends, whichever way each row is processed: a refund
// processed as an expense is a negative expense, a reversed credit processed as an income a
// negative income.
TEST_F(FITransProcessorTest, TheAccountMovesAsTheBanksStatementDid) {
    struct Row {
        const char* type;
        const char* name;
        const char* amount;
        int processAs;
    };
    // The last number is processAs: 0 books an expense, 1 an income, 2 a transfer to the other
    // account, 3 a transfer from it, and 4 drops the row. The amounts also vary in form: "1
    // 200,00" is 1200 and "100.00 DR" is money going out.
    const Row rows[] = {
        {"DEBIT", "Groceries", "-25.00", 0},     {"CREDIT", "Refund of shoes", "30.00", 0},
        {"CREDIT", "Salary", "1 200,00", 1},     {"DEBIT", "Salary reversed", "-20.00", 1},
        {"DEBIT", "To savings", "100.00 DR", 2}, {"CREDIT", "From savings", "40.00", 3},
        {"DEBIT", "Fee dropped", "-1.00", 4},
    };
    for (const Row& r : rows) {
        // A category goes only with an expense and a second account only with the two kinds of
        // transfer; the rest get 0.
        banktest::addPending(checking_, r.type, r.name, r.amount, "20261201", 'R', r.processAs,
                             r.processAs == 0 ? cat_ : 0, r.processAs == 0 ? sub_ : 0,
                             r.processAs >= 2 && r.processAs <= 3 ? savings_ : 0);
    }
    const double bankTotal = -25 + 30 + 1200 - 20 - 100 + 40;  // the fee was dropped, not booked

    const FITransProcessor::Outcome outcome = FITransProcessor::processAll(checking_, listed(checking_));
    // The dropped fee counts as processed and ends as 'P' too, so seven are reported though six
    // are booked.
    EXPECT_EQ(outcome.processed, 7);
    EXPECT_TRUE(outcome.failed.empty());
    EXPECT_EQ(states(), "PPPPPPP");
    // An expense carries the opposite sign of the account's movement: -25.00 is stored as 25 and
    // the refund of 30.00 as -30. Income below keeps the bank's sign.
    EXPECT_EQ(value("SELECT group_concat(notes || ' ' || amount, '|') FROM (SELECT * FROM Expense ORDER BY key);"),
              "Groceries 25.0|Refund of shoes -30.0");
    EXPECT_EQ(value("SELECT group_concat(notes || ' ' || amount, '|') FROM (SELECT * FROM Income ORDER BY key);"),
              "Salary 1200.0|Salary reversed -20.0");
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getCurrentBalance(checking_), bankTotal);
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getCurrentBalance(savings_), 100 - 40);
}

// A statement with decimal commas and round thousands ends at the file's own balance: 1000.00
// − 12.50 − 1234.00 − 1500.00 + 2000.00.
TEST_F(FITransProcessorTest, AStatementOfDecimalCommasEndsAtTheFilesBalance) {
    exec(fnd::format("UPDATE Account SET balance = 1000, balanceDate = '2026-11-01' WHERE key = %d;", checking_));
    const FIStatement statement = FIStatementParser::processCSVData(
        banktest::sampleFile("brivane/decimal-commas.csv"), checking_, FIStatementStore::accountDecimals(checking_));
    ASSERT_TRUE(statement.ok) << statement.error;
    EXPECT_EQ(FIStatementStore::store(statement, checking_).written, 4);
    // Stands in for the person's review. processAs is left as the import set it, and that is what
    // sends Salary to Income although it gets a category here as well.
    exec(fnd::format("UPDATE FITrans SET processState = 'R', catKey = %d, subCatKey = %d;", cat_, sub_));

    EXPECT_EQ(FITransProcessor::processAll(checking_, listed(checking_)).processed, 4);
    EXPECT_EQ(value("SELECT group_concat(notes || ' ' || currencyAmount, '|') FROM (SELECT * FROM Expense ORDER BY "
                    "key);"),
              "Bakery 12.50|Furniture 1234.00|Rent 1500.00");
    EXPECT_EQ(value("SELECT notes || ' ' || currencyAmount FROM Income;"), "Salary 2000.00");
    // The opening balance was written by plain SQL, which the cache cannot notice, so the next
    // read has to come from the tables.
    AccountBalanceCache::invalidateAllAccounts();
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getCurrentBalance(checking_), 253.50);
}

// What the account moves is what the entry shows, in the account's decimals; its home amount is
// that figure at the stored rate, and without one nothing is written.
TEST_F(FITransProcessorTest, TheEntryAndTheAccountCarryOneFigure) {
    banktest::useHome("JPY");
    banktest::addRate("KWD", 485.12);
    const int dinars = banktest::addAccount("Dinars", "KWD");
    const int cents = banktest::addAccount("Cents", "EUR");
    banktest::addPending(dinars, "DEBIT", "Fuel", "-12.345", "20261201", 'R', 0, cat_, sub_);
    banktest::addPending(dinars, "DEBIT", "Toll", "-0.005", "20261201", 'R', 0, cat_, sub_);
    banktest::addPending(dinars, "CREDIT", "Refund", "1.250", "20261201", 'R', 1);
    banktest::addPending(cents, "DEBIT", "Kept before", "-12.345", "20261201", 'R', 0, cat_, sub_);

    FITransProcessor::Outcome outcome = FITransProcessor::processAll(dinars, listed(dinars));
    EXPECT_EQ(outcome.processed, 3);
    // Home amounts are rounded to whole yen: 12.345 × 485.12 = 5988.81 becomes 5989, and 0.005 ×
    // 485.12 = 2.43 becomes 2. The dinar figure keeps its three decimals.
    EXPECT_EQ(value("SELECT group_concat(currency || ' ' || currencyAmount || ' ' || amount, '|') FROM "
                    "(SELECT * FROM Expense ORDER BY key);"),
              "KWD 12.345 5989.0|KWD 0.005 2.0");
    EXPECT_EQ(value("SELECT currencyAmount || ' ' || amount FROM Income;"), "1.250 606.0");
    // The account moves in dinars, to -11.1, not in yen. The tolerance allows for binary fractions
    // in the sum.
    EXPECT_NEAR(AccountBalanceCache::getCurrentBalance(dinars), -12.345 - 0.005 + 1.250, 1e-9);

    // A row kept with more decimals than the account's currency has is not written.
    outcome = FITransProcessor::processAll(cents, listed(cents));
    EXPECT_EQ(outcome.processed, 0);
    EXPECT_EQ(outcome.failed, std::vector<std::string>{"Kept before"});
    // The row failed over its third decimal, so EUR is not reported as lacking a rate.
    EXPECT_TRUE(outcome.missingRates.empty());
}

TEST_F(FITransProcessorTest, NoEntryIsCountedAtARateNobodyKnows) {
    banktest::useHome("JPY");
    // The currency exists but gets no rate, unlike in the test above.
    banktest::addCurrency("KWD");
    const int dinars = banktest::addAccount("Dinars", "KWD");
    const int more = banktest::addAccount("More dinars", "KWD");
    banktest::addPending(dinars, "DEBIT", "Fuel", "-12.345", "20261201", 'R', 0, cat_, sub_);
    banktest::addPending(dinars, "DEBIT", "To yen", "-1.000", "20261201", 'R', 2, 0, 0, checking_);
    banktest::addPending(dinars, "DEBIT", "To dinars", "-2.000", "20261201", 'R', 2, 0, 0, more);

    const FITransProcessor::Outcome outcome = FITransProcessor::processAll(dinars, listed(dinars));
    EXPECT_EQ(outcome.processed, 1) << "a transfer between two dinar accounts needs no rate";
    EXPECT_EQ(outcome.failed, (std::vector<std::string>{"Fuel", "To yen"}));
    // Two rows failed for want of the same rate, and the set names the currency once.
    EXPECT_EQ(outcome.missingRates, std::set<std::string>{"KWD"});
    EXPECT_EQ(states(), "RRP");
    EXPECT_EQ(value("SELECT count(*) FROM Expense;"), "0");
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getCurrentBalance(more), 2);
}

TEST_F(FITransProcessorTest, ARowThatFailsIsUndoneAloneAndTheRestCommit) {
    // Makes the write itself fail for one row, whereas "Unreadable" below fails over the text of
    // its amount.
    exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON Income WHEN NEW.notes = 'Refused' BEGIN SELECT RAISE(ABORT, 'no'); "
        "END;");
    banktest::addPending(checking_, "CREDIT", "Kept", "10.00", "20261201", 'R', 1);
    banktest::addPending(checking_, "CREDIT", "Refused", "20.00", "20261201", 'R', 1);
    banktest::addPending(checking_, "CREDIT", "Unreadable", "20.00 EUR", "20261201", 'R', 1);
    banktest::addPending(checking_, "CREDIT", "Waiting", "5.00");
    banktest::addPending(checking_, "DEBIT", "Also kept", "-3.00", "", 'R', 0, cat_, sub_);

    const FITransProcessor::Outcome outcome = FITransProcessor::processAll(checking_, listed(checking_));
    EXPECT_EQ(outcome.processed, 2);
    // "Waiting" was never marked ready, so it is neither processed nor failed.
    EXPECT_EQ(outcome.failed, (std::vector<std::string>{"Refused", "Unreadable"}));
    // Failed rows keep their 'R' and can be processed again later; 'U' is the waiting row,
    // untouched.
    EXPECT_EQ(states(), "PRRUP");
    EXPECT_EQ(value("SELECT group_concat(notes) FROM Income;"), "Kept");
    EXPECT_EQ(value("SELECT date FROM Expense;"), "2026-12-13") << "an undated row takes today";
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getCurrentBalance(checking_), 10 - 3);
}

// Slices write in one batch: the home screen hears of it once per section, when the batch is done,
// and the caches read before the end are cleared then.
TEST_F(FITransProcessorTest, SlicesCommitOnceAndRefreshTheHomeScreenOnce) {
    std::map<int, int> refreshes;
    LedgerHooks::Hooks hooks;
    hooks.refreshHomeSection = [&](int section) { ++refreshes[section]; };
    LedgerHooks::install(hooks);
    for (int i = 0; i < 25; ++i)
        banktest::addPending(checking_, "DEBIT", "Shop " + std::to_string(i), "-2.00", "20261201", 'R', 0, cat_, sub_);
    banktest::addPending(checking_, "CREDIT", "Pay", "100.00", "20261201", 'R', 1);
    // Reading the balance now puts 0 in the cache. The last check of this test would see that
    // stale 0 if finishing did not clear it.
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getCurrentBalance(checking_), 0);

    FITransProcessor processor(checking_, listed(checking_));
    EXPECT_EQ(processor.total(), 26);
    processor.processNext(10);
    EXPECT_EQ(processor.done(), 10);
    // The first slice can already be read on this connection, yet no refresh is sent until finish.
    EXPECT_EQ(value("SELECT count(*) FROM Expense;"), "10");
    EXPECT_TRUE(refreshes.empty());
    // Asks for more than the 16 rows left; the processor stops at the end of its list.
    processor.processNext(100);
    EXPECT_TRUE(processor.finished());
    const FITransProcessor::Outcome outcome = processor.finish();
    EXPECT_EQ(outcome.processed, 26);
    // Each of the three sections is refreshed once, not once per row or per slice.
    EXPECT_EQ(refreshes, (std::map<int, int>{{1, 1}, {3, 1}, {5, 1}}));
    // 25 shops at 2.00 take 50 from the 100 paid in.
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getCurrentBalance(checking_), 100 - 50);
}

TEST_F(FITransProcessorTest, WorkGivenUpLeavesNothing) {
    banktest::addPending(checking_, "CREDIT", "Pay", "100.00", "20261201", 'R', 1);
    banktest::addPending(checking_, "CREDIT", "More", "1.00", "20261201", 'R', 1);
    {
        FITransProcessor processor(checking_, listed(checking_));
        processor.processNext(1);
        // Every listed row is reported as failed, both "Pay", which had been written and is
        // undone, and "More", which was never reached.
        EXPECT_EQ(processor.abandon().failed, (std::vector<std::string>{"Pay", "More"}));
    }
    EXPECT_EQ(states(), "RR");
    EXPECT_EQ(value("SELECT count(*) FROM Income;"), "0");
}

TEST_F(FITransProcessorTest, OnlyListedRowsThatAreReadyNowAreProcessed) {
    const int listedReady = banktest::addPending(checking_, "CREDIT", "Listed", "1.00", "20261201", 'R', 1);
    // The list is taken before the next two rows exist, as when rows arrive while a review is
    // open.
    std::vector<FITransaction> rows = listed(checking_);
    banktest::addPending(checking_, "CREDIT", "Not listed", "1.00", "20261201", 'R', 1);
    banktest::addPending(savings_, "CREDIT", "Other account", "1.00", "20261201", 'R', 1);
    rows.push_back(rows.front());  // listed twice
    // The second mention finds the row already 'P', no longer ready, so it is not booked again.
    EXPECT_EQ(FITransProcessor::processAll(checking_, rows).processed, 1);
    EXPECT_EQ(value(fnd::format("SELECT processState FROM FITrans WHERE key = %d;", listedReady)), "P");
    EXPECT_EQ(states(), "PRR");
}

}  // namespace
