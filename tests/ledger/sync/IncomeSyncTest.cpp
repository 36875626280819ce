/*
 * Tests that an income ends in the same Income row and account movement whether it is written
 * locally through IncomeSync or arrives as an operation from another device. IncomeWrites plugs
 * the income calls into the shared write contract, and the fixture's tests cover what is
 * particular to incomes: the currency of the movement, the last used account, the time stamp,
 * section refreshes and refused amounts. Local writes go through the IncomeSync functions. Remote
 * ones are built as dictionaries by remoteIncome and handed to receive with a sequence number that
 * has to keep rising within a test.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/IncomeSync.h"
#include "Platform/foundation/Clock.h"
#include "SyncTestSupport.h"
#include "WriteClassContract.h"

namespace {

using namespace synctest;

std::string incomeHomeCurrency() { return BVAppSettings::getNativeCurrency(); }

// Stands in for the stored income that a change or deletion starts from: only the key and the
// account credited so far are filled in. The account must be the one the income was last written
// with; 0 means none.
Income incomeWithKey(int key, int account = 0) {
    Income income;
    income.key = key;
    income.addIncomeTo = account;
    return income;
}

// Adapter through which WriteClassContract drives incomes: the operation names, the text and
// reference fields, and one call each for adding, changing and deleting.
struct IncomeWrites {
    static constexpr const char* kTable = "Income";
    static constexpr const char *kAdd = "AddIncome", *kUpdate = "UpdateIncome", *kDelete = "DeleteIncome";
    static inline const std::vector<TextField> kTextFields = {
        {"name", "name"}, {"notes", "notes"}, {"currency", "currency"}};
    static inline const std::vector<std::string> kReferenceIds = {"accountDeviceId"};
    // An addition needs everything a change does plus recurringKey, so it builds on
    // completeUpdate.
    static void completeAdd(SyncOperation& op) {
        completeUpdate(op);
        op.setInt("recurringKey", 0);
    }
    static void completeUpdate(SyncOperation& op) {
        op.setText("incomeText", "2026-12-01").setText("amount", "10.00").setText("currencyAmount", "10.00");
        op.setText("timeStamp", "2026-12-13 12:00:00");
    }
    // The same text goes in as name, currency and notes, the three columns of kTextFields, so one
    // call exercises them all. Account 0 keeps movements out of it.
    static int add(const std::string& t) {
        return IncomeSync::addIncome(t, "2026-12-01", "10.00", t, "10.00", 0, t, 0, true);
    }
    static bool update(int key, const std::string& t) {
        return IncomeSync::updateIncome(incomeWithKey(key), t, "2026-12-02", "11.00", t, "11.00", t, 0);
    }
    static bool remove(int key) { return IncomeSync::deleteIncome(incomeWithKey(key)); }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Income, WriteClassContract, IncomeWrites);

class IncomeSyncTest : public SyncTest {
protected:
    // An account row as the account screens leave it, without asking for exchange rates.
    static int account(const std::string& name, const char* currency) {
        // Both texts are quoted by sqlQuote, while a null currency becomes the bare word NULL, so
        // the column is really null and not a text.
        run(
            fnd::format("INSERT INTO Account(name, currency, balance, balanceDate, deleteOK) VALUES(%@, %@, 0, "
                        "'2026-01-01', 'Y');",
                        fnd::sqlQuote(name), currency ? fnd::sqlQuote(currency) : std::string("NULL")));
        return number("SELECT max(key) FROM Account;");
    }
    // One line per movement in key order, such as 3|2|7|42.5|2026-12-10 for account 3, type 2,
    // income 7.
    static std::vector<std::string> movements() {
        return column(
            "SELECT accountKey || '|' || transType || '|' || transKey || '|' || transAmount || '|' || "
            "transDate FROM AccountTrans ORDER BY key;");
    }
    // An income of 1000.00 EUR worth 1250.00 in the home currency; the two figures differ so that
    // a test can tell which one was used. The account is passed as this database's own key, 0 for
    // none.
    static fnd::Value remoteIncome(int deviceKey, int account) {
        SyncOperation op("AddIncome", kRemote, deviceKey);
        op.setText("name", "Salary").setText("incomeText", "2026-12-10").setText("amount", "1250.00");
        op.setText("currency", "EUR").setText("currencyAmount", "1000.00").setText("notes", "");
        op.setIdentifier("accountDeviceId", "").setInt("accountDeviceKey", account);
        op.setText("timeStamp", "2026-12-10 09:30:00");
        return op.dictionary();
    }
};

TEST_F(IncomeSyncTest, TheMovementTakesTheAmountInTheAccountsOwnCurrency) {
    run("UPDATE Settings SET currency = 'USD', locale = 'en_US';");
    BVAppSettings::initCurrency();
    struct Case {
        const char* name;
        const char* accountCurrency;  // nullptr: NULL
        double moved;
    };
    const Case cases[] = {
        {"an account kept in the income's currency", "EUR", 1000.0},
        {"an account kept in the home currency", "USD", 1250.0},
        {"an account without a currency counts in the home currency", nullptr, 1250.0},
        {"an account with an empty currency as well", "", 1250.0},
    };
    // Serves as both the remote device key and the sequence number, so each case receives a new
    // income; it is raised only in the lookup after receive.
    int seq = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int credited = account(c.name, c.accountCurrency);
        const int local =
            IncomeSync::addIncome("Salary", "2026-12-10", "1250.00", "EUR", "1000.00", 0, "", credited, true);
        receive({remoteIncome(seq, credited)}, seq);
        const int received = IncomeSync::getIncomeWithDeviceIdKey(DbSync::getDeviceIdKey(kRemote), seq++)->key;
        // Both ways of writing must give the same movement. It is compared as text with one
        // decimal, 1000.0 or 1250.0.
        for (int key : {local, received})
            EXPECT_EQ(value(fnd::format("SELECT transAmount FROM AccountTrans WHERE transType = 2 and transKey = %d "
                                        "and accountKey = %d;",
                                        key, credited)),
                      fnd::format("%.1f", c.moved));
    }
}

TEST_F(IncomeSyncTest, ReceivedOperationsRepeatTheSameRowsAndMovements) {
    // Filled by the earlier steps and read by the later ones through the reference captures, so
    // the steps work only in the order listed.
    int first = 0, second = 0, salary = 0, gift = 0;
    expectReceivedAlike(
        {[&] {
             first = AccountSync::addAccount("First", "Bank", "", incomeHomeCurrency(), 100, "2026-11-01", true);
             second = AccountSync::addAccount("Second", "Bank", "", incomeHomeCurrency(), 100, "2026-11-01", true);
         },
         [&] {
             salary = IncomeSync::addIncome("Bob's salary", "2026-12-10", "1250.00", "EUR", "1000.00", 0, "net", first,
                                            true);
             gift = IncomeSync::addIncome("Gift", "2026-12-11", "20", incomeHomeCurrency(), "20", 0, "", 0, true);
             ASSERT_GT(salary * gift, 0);
         },
         [&] {
             // Moves the salary from the first account to the second and from EUR to the home
             // currency. The next change credits the gift, which had no account, to the first.
             ASSERT_TRUE(IncomeSync::updateIncome(incomeWithKey(salary, first), "Salary", "2026-12-12", "1300.00",
                                                  incomeHomeCurrency(), "1300.00", "", second));
             ASSERT_TRUE(IncomeSync::updateIncome(incomeWithKey(gift), "Gift", "2026-12-11", "25", incomeHomeCurrency(),
                                                  "25", "", first));
         },
         [&] { ASSERT_TRUE(IncomeSync::deleteIncome(incomeWithKey(salary, second))); }},
        [] {
            // Rows of this side's own, so that local keys need not match the sender's.
            const int own = AccountSync::addAccount("B's own", "Cash", "", incomeHomeCurrency(), 5, "2026-12-01", true);
            IncomeSync::addIncome("B's income", "2026-12-01", "7", incomeHomeCurrency(), "7", 0, "", own, true);
        });
}

TEST_F(IncomeSyncTest, OnlyALocalAdditionRemembersItsAccount) {
    const int credited = account("Bank", "USD");
    IncomeSync::addIncome("Pay", "2026-12-10", "5", incomeHomeCurrency(), "5", 0, "", credited, true);
    EXPECT_EQ(number("SELECT lastUsedAccount FROM Settings;"), credited);
    const int key = IncomeSync::addIncome("Cash", "2026-12-10", "5", incomeHomeCurrency(), "5", 0, "", 0, true);
    EXPECT_EQ(number("SELECT lastUsedAccount FROM Settings;"), 0);

    // The addition without an account left 0 here, which is also the account of the two writes
    // below. Setting another value first makes an unwanted overwrite visible.
    run(fnd::format("UPDATE Settings SET lastUsedAccount = %d;", credited));
    ASSERT_TRUE(
        IncomeSync::updateIncome(incomeWithKey(key), "Cash", "2026-12-10", "6", incomeHomeCurrency(), "6", "", 0));
    receive({remoteIncome(9, 0)}, 1);
    EXPECT_EQ(number("SELECT lastUsedAccount FROM Settings;"), credited) << "changes and received additions leave it";
}

TEST_F(IncomeSyncTest, AChangeKeepsTheTimeStampOfTheAddition) {
    // Compared to the second with the stored time stamp, so the clock must not move between this
    // query and the addition.
    const std::string added = value("SELECT datetime('now', 'localtime');");
    const int key = IncomeSync::addIncome("Pay", "2026-12-10", "5", incomeHomeCurrency(), "5", 0, "", 0, true);
    receive({remoteIncome(4, 0)}, 1);
    // Without the hour, a time stamp rewritten by the change would look the same as the first.
    fnd::Clock::advance(3600);
    ASSERT_TRUE(
        IncomeSync::updateIncome(incomeWithKey(key), "Pay 2", "2026-12-10", "6", incomeHomeCurrency(), "6", "", 0));
    // Reuses the addition's dictionary, so the change carries the same device key 4 and meets the
    // same row; its later time stamp must not be stored.
    fnd::Value update = remoteIncome(4, 0);
    update["Operation"] = "UpdateIncome";
    update["timeStamp"] = "2026-12-11 10:00:00";
    receive({update}, 2);
    EXPECT_EQ(column("SELECT timeStamp FROM Income ORDER BY key;"),
              (std::vector<std::string>{added, "2026-12-10 09:30:00"}));
}

TEST_F(IncomeSyncTest, InsideTheCallersTransactionNothingIsRefreshed) {
    RecordedHooks hooks;
    joinGroup();
    // Inserted by plain SQL, so the account queues nothing and the outbox count of 1 below is the
    // income's alone.
    const int credited = account("Bank", "USD");

    run("BEGIN TRANSACTION;");
    // The last argument is false because the transaction belongs to the caller: the addition
    // neither commits nor refreshes, and the rollback below can still undo it.
    EXPECT_GT(IncomeSync::addIncome("Generated", "2026-12-10", "5", incomeHomeCurrency(), "5", 0, "", credited, false),
              0);
    EXPECT_TRUE(transactionOpen()) << "the caller's transaction stays open";
    EXPECT_TRUE(hooks.sections.empty());
    EXPECT_EQ(outbox().size(), 1u) << "queued inside the caller's transaction";
    run("ROLLBACK TRANSACTION;");
    EXPECT_EQ(number("SELECT count(*) FROM Income;"), 0);

    const int key = IncomeSync::addIncome("Pay", "2026-12-10", "5", incomeHomeCurrency(), "5", 0, "", credited, true);
    const int cash = IncomeSync::addIncome("Cash", "2026-12-10", "5", incomeHomeCurrency(), "5", 0, "", 0, true);
    ASSERT_TRUE(IncomeSync::updateIncome(incomeWithKey(key, credited), "Pay", "2026-12-10", "5", incomeHomeCurrency(),
                                         "5", "", 0));
    ASSERT_TRUE(IncomeSync::deleteIncome(incomeWithKey(cash)));
    // In order: the credited addition refreshes incomes and accounts, the one without an account
    // incomes only, the change that takes the account away both, and the last deletion incomes
    // only. Nothing comes from the rolled back addition.
    EXPECT_EQ(hooks.sections, (std::vector<int>{HomeSectionIncome, HomeSectionAccounts, HomeSectionIncome,
                                                HomeSectionIncome, HomeSectionAccounts, HomeSectionIncome}));
}

TEST_F(IncomeSyncTest, AmountsThatAreNotFiniteNumbersAreRefused) {
    const int credited = account("Bank", "USD");
    // Besides plain words these cover nan and inf, 1e999 which overflows a double, empty text, a
    // trailing space and a decimal comma.
    const char* notNumbers[] = {"abc", "nan", "inf", "1e999", "", "12 ", "1,5"};
    int seq = 1;
    for (const char* text : notNumbers) {
        SCOPED_TRACE(text);
        EXPECT_EQ(IncomeSync::addIncome("Pay", "2026-12-10", text, incomeHomeCurrency(), "5", 0, "", credited, true),
                  0);
        EXPECT_EQ(IncomeSync::addIncome("Pay", "2026-12-10", "5", incomeHomeCurrency(), text, 0, "", credited, true),
                  0);
        // Each text is tried once as amount and once as currencyAmount, the other staying valid.
        // The offset of 100 keeps the two device keys apart, and seq then rises by two for the two
        // operations.
        fnd::Value op = remoteIncome(seq, credited);
        op["amount"] = text;
        fnd::Value op2 = remoteIncome(seq + 100, credited);
        op2["currencyAmount"] = text;
        receive({op, op2}, seq);
        seq += 2;
    }
    EXPECT_EQ(number("SELECT count(*) FROM Income;"), 0);
    EXPECT_TRUE(movements().empty());
    // Refused operations still count as processed: seven texts with two operations each bring seq
    // to 15 and the stored place to 14.
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), seq - 1);

    // With both fields missing, the home currency and the amount itself take their place. Both
    // figures are then 42.5, so the movement is 42.5 too.
    fnd::Value defaults = remoteIncome(50, credited);
    defaults.dict()->erase("currency");
    defaults.dict()->erase("currencyAmount");
    defaults["amount"] = 42.5;  // a number where text is usual
    receive({defaults}, seq);
    auto income = IncomeSync::getIncomeWithDeviceIdKey(DbSync::getDeviceIdKey(kRemote), 50);
    ASSERT_TRUE(income);
    EXPECT_EQ(income->currency, incomeHomeCurrency());
    EXPECT_EQ(income->currencyAmount, "42.5");
    EXPECT_EQ(movements(), std::vector<std::string>{fnd::format("%d|2|%d|42.5|2026-12-10", credited, income->key)});
}

}  // namespace
