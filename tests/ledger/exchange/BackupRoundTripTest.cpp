// Ledgers the app itself makes come back row for row from a backup, on both of the restore's paths:
// a new ledger, the settings as the app writes them, and ledgers of earlier versions upgraded to this
// one. The write classes (tests/ledger/sync/WriteClassContract.h), the family's rounds and the screens
// that store hold the same of what they make, each in its own tests.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeCurrency.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/db.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "support/BackupRoundTrip.h"
#include "support/TestEnv.h"

namespace {

class BackupRoundTripTest : public testenv::DbTest {
protected:
    // A ledger as an app of `version` made it: the seed with an early version's rows, the accounts of
    // a version before 15 and the bank lines and hints of version 23 as those versions kept them, each
    // step run as that app ran it; then opened by this app, which upgrades it.
    static void upgradedFrom(int version) {
        clearDocuments();
        db::softwareAndDBVersionMatches();  // no version.plist: a fresh install at that time
        ASSERT_TRUE(db::createDBVersion1());
        db::runSql(*fnd::Files::read(BRIVANE_FIXTURES "/ledger-v1.sql"), "fixture");
        for (int step = 2; step <= version; ++step) {
            ASSERT_TRUE(db::schemaStep(step)()) << step;
            if (step >= 15) {
                ASSERT_TRUE(db::dataStep(step)()) << step;
            }
            if (step == 14) db::runSql(*fnd::Files::read(BRIVANE_FIXTURES "/ledger-v14-accounts.sql"), "fixture");
            if (step == 23) db::runSql(*fnd::Files::read(BRIVANE_FIXTURES "/ledger-v23-bank.sql"), "fixture");
        }
        db::runSql("PRAGMA user_version = 0;", "fixture");  // an older app recorded none
        ASSERT_TRUE(db::writeVersionPlist(version));
        db::closeDataBase();
        ASSERT_NE(Utilities::theDateBase(), nullptr);  // the schema steps
        fnd::RunLoop::main().advance(1.0);             // the data steps
        ASSERT_EQ(value("PRAGMA user_version;"), "26");
        forgetEarlierLedgers();
    }
};

TEST_F(BackupRoundTripTest, LedgersTheAppMakesComeBackRowForRow) {
    const struct {
        const char* what;
        std::function<void()> make;
    } ledgers[] = {
        {"a new ledger", [] {}},
        {"the settings as the app writes them",
         [] {
             ASSERT_TRUE(BVAppSettings::updateEmail("anna@example.org"));
             ASSERT_TRUE(BVAppSettings::setPasswordOnOff(true));
             ASSERT_TRUE(BVAppSettings::setPassword("4711"));
             ASSERT_TRUE(BVAppSettings::setPasswordEmail("anna@example.org"));
             ASSERT_TRUE(BVAppSettings::updateBudget(1250.75));
             ASSERT_TRUE(BVAppSettings::setImageResolution(2));
             ASSERT_TRUE(BVAppSettings::setDeleteExpenseAfter(12));
             ASSERT_TRUE(BVAppSettings::setDeleteReceiptAfter(6));
             ASSERT_TRUE(BVAppSettings::setScreenMajor(3));
             ASSERT_TRUE(BVAppSettings::setScreenMinor(5, 2));
             ASSERT_TRUE(BVAppSettings::setMonthlyCycleStart(15));
             ASSERT_TRUE(HomeCurrency::change("EUR", "de_DE", "Euro (EUR)"));
         }},
    };
    for (const auto& ledger : ledgers) {
        SCOPED_TRACE(ledger.what);
        openFreshDatabase();
        ledger.make();
        EXPECT_TRUE(testenv::backupComesBackWhole());
    }
    // Each version that left a mark of its own on the ledger's tables, and the first.
    for (const int version : {1, 2, 8, 10, 11, 12, 14, 15, 17, 20, 21, 23, 25}) {
        SCOPED_TRACE("a ledger of version " + std::to_string(version) + " upgraded");
        upgradedFrom(version);
        EXPECT_TRUE(testenv::backupComesBackWhole());
    }
}

}  // namespace
