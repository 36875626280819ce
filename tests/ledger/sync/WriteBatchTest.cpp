#include <gtest/gtest.h>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/IncomeSync.h"
#include "Classes/ledger/sync/WriteBatch.h"
#include "SyncTestSupport.h"

namespace {

using namespace synctest;

class WriteBatchTest : public SyncTest {};

// The figures a batch's writes made stale are cleared once, when the batch ends, whether it was
// committed or rolled back.
TEST_F(WriteBatchTest, WhatTheWritesMadeStaleIsClearedWhenTheBatchEnds) {
    const std::string home = BVAppSettings::getNativeCurrency();
    const int account = AccountSync::addAccount("Bank", "Bank", "", home, 100, "2026-01-01", true);
    ASSERT_EQ(AccountBalanceCache::getCurrentBalance(account), 100);
    ASSERT_EQ(HomeViewCache::getIncomeTotal(), 0);

    for (const bool committed : {true, false}) {
        SCOPED_TRACE(committed ? "committed" : "rolled back");
        const double balance = AccountBalanceCache::getCurrentBalance(account);
        {
            WriteBatch batch;
            ASSERT_GT(IncomeSync::addIncome("Pay", "2026-12-01", "25", home, "25", 0, "", account, false), 0);
            EXPECT_EQ(AccountBalanceCache::getCurrentBalance(account), balance) << "cleared only when it ends";
            if (committed) {
                EXPECT_TRUE(batch.commit());
            }
        }
        expectBalancesAgreeWithRecomputation();
        EXPECT_EQ(AccountBalanceCache::getCurrentBalance(account), committed ? balance + 25 : balance);
        EXPECT_EQ(HomeViewCache::getIncomeTotal(), 25);
    }
}

// A batch begun again keeps nothing of what it wrote before, stays open for the writes that follow,
// and commits those alone.
TEST_F(WriteBatchTest, ABatchBegunAgainKeepsOnlyWhatIsWrittenAfter) {
    const std::string home = BVAppSettings::getNativeCurrency();
    const int account = AccountSync::addAccount("Bank", "Bank", "", home, 100, "2026-01-01", true);
    {
        WriteBatch batch;
        ASSERT_GT(IncomeSync::addIncome("Gone", "2026-12-01", "25", home, "25", 0, "", account, false), 0);
        ASSERT_TRUE(batch.restart());
        EXPECT_TRUE(WriteBatch::isOpen());
        EXPECT_EQ(number("SELECT count(*) FROM Income;"), 0);
        ASSERT_GT(IncomeSync::addIncome("Kept", "2026-12-02", "40", home, "40", 0, "", account, false), 0);
        EXPECT_TRUE(batch.commit());
    }
    EXPECT_FALSE(WriteBatch::isOpen());
    EXPECT_EQ(column("SELECT name FROM Income;"), (std::vector<std::string>{"Kept"}));
    expectBalancesAgreeWithRecomputation();
    EXPECT_EQ(AccountBalanceCache::getCurrentBalance(account), 140);
}

// A batch whose commit may reach the disk with the next one leaves the connection as it found it,
// committed or rolled back: every other commit still reaches the disk at once.
TEST_F(WriteBatchTest, ABatchSyncedWithTheNextCommitLeavesTheOthersSyncedAtOnce) {
    const std::string before = value("PRAGMA synchronous;");
    for (const bool committed : {true, false}) {
        SCOPED_TRACE(committed ? "committed" : "rolled back");
        {
            WriteBatch batch(WriteBatch::Durability::WithTheNextSync);
            ASSERT_TRUE(batch.ok());
            EXPECT_EQ(value("PRAGMA synchronous;"), "1") << "normal: synced with the next commit";
            run("INSERT INTO SyncInDoubt (uuid) VALUES ('A');");
            if (committed) {
                EXPECT_TRUE(batch.commit());
            }
        }
        EXPECT_EQ(value("PRAGMA synchronous;"), before);
        EXPECT_EQ(number("SELECT count(*) FROM SyncInDoubt;"), committed ? 1 : 0);
        run("DELETE FROM SyncInDoubt;");
    }
}

}  // namespace
