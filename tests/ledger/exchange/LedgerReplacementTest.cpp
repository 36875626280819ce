#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <functional>
#include <memory>

#include "Classes/ledger/core/UnopenedLedger.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/LedgerReplacement.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/SqlStatement.h"
#include "ledger/exchange/ExchangeTestSupport.h"
#include "support/TestEnv.h"

namespace {

using Problem = RestoreOutcome::Problem;

class LedgerReplacementTest : public testenv::DbTest {
protected:
    // A checked ledger staged beside the current one: a copy of it with one more payee.
    void SetUp() override {
        DbTest::SetUp();
        exec("INSERT INTO Payee (name) VALUES ('Staged payee');");
        Utilities::detachDataBase();  // a plain copy of the closed file is the whole ledger
        ASSERT_TRUE(fnd::Files::createDirectory(staging()));
        for (const char* name : {"brivane.db", "version.plist"})
            ASSERT_TRUE(fnd::Files::copy(fnd::Files::documentsPath(name), fnd::Files::join(staging(), name)));
        exec("DELETE FROM Payee WHERE name = 'Staged payee';");
    }
    static std::string staging() { return fnd::Files::join(fnd::Files::tempDir(), "staged"); }
    static std::string payees() { return value("SELECT count(*) FROM Payee WHERE name = 'Staged payee';"); }
};

TEST_F(LedgerReplacementTest, AStagedLedgerTakesThePlaceOfTheCurrentOne) {
    ASSERT_EQ(payees(), "0");
    // A ledger from elsewhere may lack the indexes this version reads through: it gets them.
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(fnd::Files::join(staging(), "brivane.db").c_str(), &raw), SQLITE_OK);
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> staged(raw, sqlite3_close);
        ASSERT_EQ(sqlite3_exec(raw, "DROP INDEX TransferDeviceIdDeviceKeyIndex;", nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    const RestoreOutcome outcome = LedgerReplacement::replaceLedger(staging());
    ASSERT_TRUE(outcome.ok()) << outcome.reason;
    EXPECT_EQ(outcome.version, 26);
    EXPECT_EQ(payees(), "1");
    EXPECT_EQ(value("SELECT count(*) FROM sqlite_master WHERE name = 'TransferDeviceIdDeviceKeyIndex';"), "1");
    // Nothing of the swap is left beside the ledger, and the staged copies stay.
    for (const auto& name : fnd::Files::list(fnd::Files::documentsDir())) {
        EXPECT_EQ(name.find(".replaced"), std::string::npos) << name;
        EXPECT_EQ(name.find(".incoming"), std::string::npos) << name;
    }
    EXPECT_EQ(fnd::Files::list(staging()), (std::vector<std::string>{"brivane.db", "version.plist"}));
}

// A ledger the app could not open (made by a newer version) is kept beside the restored one, whole;
// a usable ledger is simply replaced.
TEST_F(LedgerReplacementTest, ALedgerThatCouldNotBeOpenedIsKeptBesideTheRestoredOne) {
    Utilities::detachDataBase();
    const std::string ledger = fnd::Files::documentsPath("brivane.db");
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(ledger.c_str(), &raw), SQLITE_OK);
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> newer(raw, sqlite3_close);
        ASSERT_EQ(sqlite3_exec(raw, "PRAGMA user_version = 99;", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    const auto newerBytes = fnd::Files::read(ledger);
    ASSERT_EQ(Utilities::theDateBase(), nullptr);  // refused

    const RestoreOutcome outcome = LedgerReplacement::replaceLedger(staging());
    ASSERT_TRUE(outcome.ok()) << outcome.reason;
    EXPECT_EQ(payees(), "1");
    const std::string kept = fnd::Files::documentsPath("brivane-unopened-2026-12-13.db");  // the test clock's day
    EXPECT_EQ(fnd::Files::read(kept), newerBytes);
    EXPECT_EQ(UnopenedLedger::lastKeptName(), "brivane-unopened-2026-12-13.db");  // for the restart prompt

    ASSERT_TRUE(LedgerReplacement::replaceLedger(staging()).ok());
    EXPECT_EQ(UnopenedLedger::lastKeptName(), "");
    for (const auto& name : fnd::Files::list(fnd::Files::documentsDir()))
        EXPECT_TRUE(name.find("unopened") == std::string::npos || name == "brivane-unopened-2026-12-13.db") << name;
}

TEST_F(LedgerReplacementTest, ASwapThatFailsHalfWayPutsTheCurrentLedgerBack) {
    // A version.plist that cannot be replaced: a folder in its place.
    Utilities::detachDataBase();
    const std::string version = fnd::Files::documentsPath("version.plist");
    const std::string kept = testenv::fileText(version);
    ASSERT_TRUE(fnd::Files::remove(version));
    ASSERT_TRUE(fnd::Files::createDirectory(fnd::Files::join(version, "in the way")));
    const auto before = testenv::ledgerFiles();

    const RestoreOutcome outcome = LedgerReplacement::replaceLedger(staging());
    EXPECT_EQ(outcome.problem, Problem::ReplaceFailed);
    EXPECT_FALSE(outcome.reason.empty());
    // brivane.db as it was, no working copies left; the floors of the keys given were kept before
    // the swap, as high as they must be.
    auto after = testenv::ledgerFiles();
    EXPECT_EQ(after.erase("KeyFloors.plist"), 1u);
    EXPECT_EQ(after, before);

    fnd::Files::remove(version);
    ASSERT_TRUE(fnd::Files::writeAtomically(version, kept));
    EXPECT_EQ(payees(), "0");
}

// A process killed during a replacement leaves copies beside the ledger; the next start undoes the
// swap while the version file had not moved in yet, and completes it once it had.
TEST_F(LedgerReplacementTest, AReplacementCutOffHalfWayIsUndoneOrCompletedAtTheNextStart) {
    Utilities::detachDataBase();
    const std::string current = fnd::Files::join(fnd::Files::tempDir(), "current");
    ASSERT_TRUE(fnd::Files::createDirectory(current));
    for (const char* name : {"brivane.db", "version.plist"})
        ASSERT_TRUE(fnd::Files::copy(fnd::Files::documentsPath(name), fnd::Files::join(current, name)));
    // Copies `name` of the current or the staged ledger to `as` in Documents.
    const auto put = [&](const std::string& from, const char* name, const std::string& as) {
        ASSERT_TRUE(fnd::Files::copy(fnd::Files::join(from, name), fnd::Files::documentsPath(as)));
    };
    struct Case {
        const char* name;
        std::function<void()> leave;
        const char* payeesAfter;  // "1": the staged ledger
    };
    const Case cases[] = {
        {"cut off before the swap",
         [&] {
             put(staging(), "brivane.db", "brivane.db.incoming");
             put(staging(), "version.plist", "version.plist.incoming");
         },
         "0"},
        {"cut off after the database moved in",
         [&] {
             put(current, "brivane.db", "brivane.db.replaced");
             put(staging(), "brivane.db", "brivane.db");
             put(staging(), "version.plist", "version.plist.incoming");
         },
         "0"},
        {"cut off before the swap was committed",
         [&] {
             put(current, "brivane.db", "brivane.db.replaced");
             put(current, "version.plist", "version.plist.replaced");
             put(staging(), "brivane.db", "brivane.db");
             put(staging(), "version.plist", "version.plist");
         },
         "1"},
    };
    EXPECT_FALSE(LedgerReplacement::clearInterruptedReplacement()) << "nothing left over";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Utilities::detachDataBase();
        put(current, "brivane.db", "brivane.db");
        put(current, "version.plist", "version.plist");
        c.leave();
        EXPECT_TRUE(LedgerReplacement::clearInterruptedReplacement());
        for (const auto& name : fnd::Files::list(fnd::Files::documentsDir())) {
            EXPECT_EQ(name.find(".replaced"), std::string::npos) << name;
            EXPECT_EQ(name.find(".incoming"), std::string::npos) << name;
        }
        EXPECT_EQ(payees(), c.payeesAfter);
    }
}

// A ledger older than this one (a backup restored) holds fewer rows than the device made and sent:
// its new rows never take the key of one of those.
TEST_F(LedgerReplacementTest, NewRowsOfAnOlderLedgerTakeNoKeyGivenBefore) {
    exec("INSERT INTO Payee (key, deviceKey, name) VALUES (500, 500, 'Sent before the restore');");

    ASSERT_TRUE(LedgerReplacement::replaceLedger(staging()).ok());
    EXPECT_EQ(payees(), "1");
    EXPECT_GT(PayeeSync::addPayee("New", "", "", "", ""), 500);
    // A second, older ledger keeps the floor where it was.
    ASSERT_TRUE(LedgerReplacement::replaceLedger(staging()).ok());
    EXPECT_GT(PayeeSync::addPayee("Newer", "", "", "", ""), 501);
    // Documents emptied: a new ledger on a new device knows no floor.
    openFreshDatabase();
    EXPECT_LT(PayeeSync::addPayee("First", "", "", "", ""), 500);
}

TEST_F(LedgerReplacementTest, ReceiptPhotosAreReplacedByTheStagedJpgFilesOnly) {
    const std::string receipts = Utilities::theReceiptsDir();
    ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::join(receipts, "5.jpg"), "old photo"));
    for (const char* name : {"1.jpg", "2.JPG", "notes.txt"})
        ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::join(staging(), name), name));
    ASSERT_TRUE(fnd::Files::createDirectory(fnd::Files::join(staging(), "3.jpg")));

    ASSERT_TRUE(LedgerReplacement::replaceLedger(staging(), LedgerReplacement::Arrival{true, {}}).ok());
    EXPECT_EQ(fnd::Files::list(receipts), std::vector<std::string>{"1.jpg"});
    EXPECT_EQ(testenv::fileText(fnd::Files::join(receipts, "1.jpg")), "1.jpg");
    EXPECT_EQ(payees(), "1");
    // Nothing of the swap is left beside the photos.
    for (const auto& name : fnd::Files::list(fnd::Files::documentsDir()))
        EXPECT_EQ(name.find("Receipts."), std::string::npos) << name;
}

}  // namespace
