#include <gtest/gtest.h>

#include "AccountsTestSupport.h"
#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/screens/accounts/AccountRegister.h"
#include "Platform/foundation/Sql.h"
#include "support/TestEnv.h"

namespace {

using namespace accountstest;

class AccountRegisterTest : public testenv::DbTest {};

TEST_F(AccountRegisterTest, ClosingBalanceCountsRowsOnTheBalanceDateAfterTheOpeningBalance) {
    struct Case {
        const char* name;
        const char* balanceDate;
        double novemberClosing;
    };
    // Income 10 on 10-15, expense 5 on 11-01, expense 3 on 11-30 (the month's end), income 20 on 12-05.
    const Case cases[] = {
        {"date before the month", "2026-10-01", 102},           {"date on the month's first row", "2026-11-01", 92},
        {"date on the month's end", "2026-11-30", 97},          {"date after the month, on a row", "2026-12-05", 100},
        {"date after the month, past a row", "2026-12-10", 80}, {"no balance date: every row up to the end", "", 102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM AccountTrans; DELETE FROM Account;");
        auto a = account("Checking", 100, c.balanceDate);
        row(a->key, 2, 1, 10, "2026-10-15");
        row(a->key, 1, 2, 5, "2026-11-01");
        row(a->key, 1, 3, 3, "2026-11-30");
        row(a->key, 2, 4, 20, "2026-12-05");
        EXPECT_DOUBLE_EQ(AccountRegister::closingBalance(*a, "2026-11-30"), c.novemberClosing);
        // The month holding the newest row closes on the balance the cache reports.
        if (std::string(c.balanceDate) <= "2026-12-31") {
            EXPECT_DOUBLE_EQ(AccountRegister::closingBalance(*a, "2026-12-31"),
                             AccountBalanceCache::getFutureBalance(a->key));
        }
    }
}

TEST_F(AccountRegisterTest, ReadingWalksBackwardsAndASetBalanceRowRestartsTheWalk) {
    auto a = account("Checking", 0, "2026-01-01");
    row(a->key, 2, 1, 50, "2026-12-10");                         // income
    row(a->key, 0, a->key, 400, "2026-12-08");                   // set balance
    row(a->key, 1, 2, 30, "2026-12-05", "2026-01-01 00:00:02");  // expense, newer of the day
    row(a->key, 3, 3, 20, "2026-12-05", "2026-01-01 00:00:01");  // transfer out
    double running = 1000;
    std::vector<AccountTrans> rows;
    ASSERT_TRUE(AccountRegister::readRows(
        fnd::sql("SELECT key, accountKey, transType, transKey, transAmount, transDate, checked FROM AccountTrans "
                 "WHERE accountKey = %d ORDER BY transDate DESC, timeStamp DESC;",
                 a->key),
        running, rows));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].newBalance, 1000);
    EXPECT_EQ(rows[1].newBalance, 400);
    EXPECT_EQ(rows[2].transType, TransType::Expense);
    EXPECT_EQ(rows[2].newBalance, 400);
    EXPECT_EQ(rows[3].newBalance, 430);
    EXPECT_EQ(running, 450);

    std::vector<AccountTrans> none;
    EXPECT_FALSE(AccountRegister::readRows("SELECT nothing FROM Nowhere;", running, none));
}

TEST_F(AccountRegisterTest, AnOrphanIsARowWhoseEntryIsMissingByKeyOnly) {
    auto a = account("Checking", 0, "2026-01-01");
    const int kept = expense(a->key, 12, "2026-12-01", "Groceries");
    exec("DELETE FROM SubCategory; DELETE FROM Category;");
    AccountTrans withoutCategory{0, a->key, TransType::Expense, kept, 12, "2026-12-01"};
    EXPECT_EQ(AccountRegister::entryBehind(withoutCategory), AccountRegister::Entry::Found);
    const auto caption = AccountRegister::captionFor(withoutCategory);
    EXPECT_EQ(caption.title, "");  // the subcategory is gone: a blank name

    AccountTrans gone{0, a->key, TransType::Income, 999, 5, "2026-12-01"};
    EXPECT_EQ(AccountRegister::entryBehind(gone), AccountRegister::Entry::Missing);
    AccountTrans carried{0, a->key, TransType::OldTransferIn, a->key, 5, "2026-12-01"};
    EXPECT_EQ(AccountRegister::entryBehind(carried), AccountRegister::Entry::None);

    exec("ALTER TABLE Transfer RENAME TO TransferGone;");
    AccountTrans unreadable{0, a->key, TransType::TransferOut, 1, 5, "2026-12-01"};
    EXPECT_EQ(AccountRegister::entryBehind(unreadable), AccountRegister::Entry::Failed);
    exec("ALTER TABLE TransferGone RENAME TO Transfer;");
}

}  // namespace
