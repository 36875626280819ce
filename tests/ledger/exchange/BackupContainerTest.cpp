/*
 * Packs a small ledger into a backup container and checks what comes back when it is unpacked and
 * restored. BackupContainer::make produces the bytes, unpack or unpackFile turns them into files
 * in the staging folder, and LedgerReplacement::replaceLedger puts those files in place of the
 * current ledger; LedgerRestore::restore goes from container to ledger in one call. The tests
 * share the documents folder, the temporary folder and the process's caches, so the loops empty
 * the staging folder before unpacking into it again. The refusal tests expect a Problem for a bad
 * or oversized container.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/MangleDemangle.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/ledger/exchange/LedgerReplacement.h"
#include "Classes/ledger/exchange/LedgerRestore.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "ledger/exchange/ExchangeTestSupport.h"
#include "support/TestEnv.h"

namespace {

using Problem = RestoreOutcome::Problem;

class BackupContainerTest : public testenv::DbTest {
protected:
    // An account, an expense paid from it with its account movement, the home currency and the
    // expense's receipt photo; answers the account's key.
    static int fillLedger(double balance, double expense, const std::string& currency, const std::string& photo) {
        exec("UPDATE Settings SET currency = '" + currency + "';");
        exec(
            fnd::format("INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK) "
                        "VALUES ('Checking', '', %.2f, '2026-12-01', 'Y', 'Y');",
                        balance));
        // The row just inserted has the highest key, so max(key) finds it. Two fresh ledgers
        // filled this way give the same account key, which the second-device test asserts.
        const int account = std::atoi(value("SELECT max(key) FROM Account;").c_str());
        // The category pair comes from the first SubCategory row, so the expense points at a
        // category that exists; a ledger without subcategories would get no expense at all. The
        // doubled quote stores the note as it's, a value that must survive the trip.
        exec(fnd::format(
            "INSERT INTO Expense (date, catKey, subCatKey, amount, periods, notes, isDetailEntry, masterKey, "
            "includesReceipt, payFrom) SELECT '2026-12-10', catKey, key, %.2f, 1, 'it''s', 'Y', -1, 'Y', "
            "%d FROM SubCategory ORDER BY key LIMIT 1;",
            expense, account));
        // transKey takes the newest expense, so this statement has to follow the expense's insert
        // directly.
        exec(
            fnd::format("INSERT INTO AccountTrans (accountKey, timeStamp, transType, transKey, transDate, transAmount) "
                        "VALUES (%d, datetime('now'), 1, (SELECT max(key) FROM Expense), '2026-12-10', %.2f);",
                        account, expense));
        // The photo belongs to the expense through its file name: the first expense of a fresh
        // ledger has key 1, hence 1.jpg.
        addPhoto(value("SELECT max(key) FROM Expense;") + ".jpg", photo);
        return account;
    }

    static void addPhoto(const std::string& name, const std::string& bytes) {
        // ASSERT_TRUE returns from this void function only. After a failed write the caller
        // carries on, with the test already marked as failed.
        ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::join(Utilities::theReceiptsDir(), name), bytes));
    }

    // The second device: another Documents folder with a fresh ledger and empty caches of its own.
    void moveToSecondDevice() {
        // The order matters: the folder changes first, so that the fresh database is made in the
        // second device's Documents, and the caches go last, because they belong to the process
        // and would still answer with the first device's figures.
        secondDevice_.enter();
        openFreshDatabase();
        LedgerReplacement::clearCaches();
    }

    // Only builds the path and creates nothing. Each call gives the same folder, which is how
    // unpack and replaceLedger meet.
    static std::string staging() { return fnd::Files::join(fnd::Files::tempDir(), "restore"); }

    testenv::SecondDevice secondDevice_;
};

TEST_F(BackupContainerTest, ALedgerRestoredOnASecondDeviceHasTheSameTablesPhotosAndFigures) {
    // The two leading bytes are not valid UTF-8, so the photo has to travel as raw bytes. The
    // length counts them and the ten characters after them, 12 in all.
    const int account = fillLedger(100, 25.5, "EUR", std::string("\xff\xd8 photo one", 12));
    // No expense has key 77, yet this photo is expected back: receipts are chosen by file name,
    // not by a matching row.
    addPhoto("77.jpg", "photo two");
    addPhoto("78.JPG", "upper-case extension: not a receipt photo");
    // The expected values are read before the move, since afterwards the same calls answer for the
    // second device.
    const auto rows = testenv::ledgerRows();
    const double balance = AccountBalanceCache::getCurrentBalance(account);
    const double expenses = HomeViewCache::getExpenseTotal();
    const std::string version = testenv::fileText(fnd::Files::documentsPath("version.plist"));

    const auto container = BackupContainer::make(BackupContainer::Receipts::Included);
    ASSERT_TRUE(container);
    // The container is made of whole 16-byte blocks. The refusal test relies on this when it cuts
    // one in the middle of a block.
    EXPECT_EQ(container->size() % 16, 0u);

    moveToSecondDevice();
    // The same key on both devices makes the check sharp: a cached balance left from the replaced
    // ledger would be found under the very key that is looked up after the restore.
    ASSERT_EQ(fillLedger(500, 999, "USD", "its own photo"), account);
    // The second device's figures are cached before the restore.
    ASSERT_NE(AccountBalanceCache::getCurrentBalance(account), balance);
    ASSERT_NE(HomeViewCache::getExpenseTotal(), expenses);
    ASSERT_EQ(BVAppSettings::getNativeCurrency(), "USD");

    const RestoreOutcome unpacked = BackupContainer::unpack(*container, staging());
    ASSERT_TRUE(unpacked.ok()) << unpacked.reason;
    // 26 is the current ledger version; the refusal test uses 27 as a later program's.
    EXPECT_EQ(unpacked.version, 26);
    ASSERT_TRUE(LedgerReplacement::replaceLedger(staging(), LedgerReplacement::Arrival{true, {}}).ok());

    EXPECT_EQ(testenv::ledgerRows(), rows);
    EXPECT_EQ(testenv::fileText(fnd::Files::documentsPath("version.plist")), version);
    // The list must match exactly: 1.jpg and 77.jpg arrive, 78.JPG does not. The second device had
    // a 1.jpg of its own, so the next check reads the content to see that it was replaced.
    EXPECT_EQ(fnd::Files::list(Utilities::theReceiptsDir()), (std::vector<std::string>{"1.jpg", "77.jpg"}));
    EXPECT_EQ(testenv::fileText(fnd::Files::join(Utilities::theReceiptsDir(), "1.jpg")),
              std::string("\xff\xd8 photo one", 12));
    // No figure of the replaced ledger survives in the caches.
    EXPECT_EQ(AccountBalanceCache::getCurrentBalance(account), balance);
    EXPECT_EQ(HomeViewCache::getExpenseTotal(), expenses);
    EXPECT_EQ(BVAppSettings::getNativeCurrency(), "EUR");
}

TEST_F(BackupContainerTest, AContainerWithoutReceiptsHoldsOnlyTheTwoLedgerFiles) {
    fillLedger(100, 25.5, "EUR", "photo");
    // The ledger does have a receipt photo, so its absence from the unpacked folder comes from
    // Excluded.
    const auto container = BackupContainer::make(BackupContainer::Receipts::Excluded);
    ASSERT_TRUE(container);
    ASSERT_TRUE(BackupContainer::unpack(*container, staging()).ok());
    EXPECT_EQ(fnd::Files::list(staging()), (std::vector<std::string>{"brivane.db", "version.plist"}))
        << "the plain archive goes once it is unpacked";
}

// The plain archive is the whole ledger: nothing of a backup or a restore stays in the private
// temporary folder once it is done. What an earlier test of the process left there (the report
// renderer's profile, kept while its browser runs) is not the backup's.
TEST_F(BackupContainerTest, NoFileUnderTheTemporaryFolderOutlivesABackupOrARestore) {
    fillLedger(100, 25.5, "EUR", "photo");
    EXPECT_EQ(testenv::openToOthers(fnd::Files::tempDir()), std::vector<std::string>{});
    const std::vector<std::string> before = fnd::Files::list(fnd::Files::tempDir());
    const auto container = BackupContainer::make(BackupContainer::Receipts::Included);
    ASSERT_TRUE(container);
    // Compared once after the backup and again after the restore, so a leftover shows which of the
    // two made it.
    EXPECT_EQ(fnd::Files::list(fnd::Files::tempDir()), before);
    const LedgerRestore::Result restored = LedgerRestore::restore(*container);
    ASSERT_TRUE(restored.ok()) << restored.message;
    EXPECT_EQ(fnd::Files::list(fnd::Files::tempDir()), before);
}

// Another process reading the ledger after a backup (a second program, a person's SQL tool) finds
// what the app wrote since: the backup never opens brivane.db beside the connection, which would
// drop the connection's locks and let the reader take the write-ahead log away on its close.
TEST_F(BackupContainerTest, AfterABackupAnotherProcessStillSeesTheLedgersLatestWrites) {
    const char* cli = "/usr/bin/sqlcipher";
    if (!fnd::Files::exists(cli)) GTEST_SKIP() << "no sqlcipher command";
    fillLedger(100, 25.5, "EUR", "photo");
    // The test means something only in WAL mode, where recent writes may sit in the -wal file and
    // the last connection to close removes it.
    ASSERT_EQ(value("PRAGMA journal_mode;"), "wal");
    ASSERT_TRUE(BackupContainer::make(BackupContainer::Receipts::Excluded));
    const std::string ledger = fnd::Files::documentsPath("brivane.db");
    const auto countAccounts = [&] {
        const std::string out = fnd::Files::join(fnd::Files::tempDir(), "accounts.txt");
        const std::string command = fnd::format("%s '%@' 'SELECT count(*) FROM Account;' > '%@'", cli, ledger, out);
        // EXPECT rather than ASSERT, because the lambda returns a value and ASSERT needs a void
        // function.
        EXPECT_EQ(std::system(command.c_str()), 0);
        return testenv::fileText(out);
    };
    // This first count also opens and closes the ledger from another process. If the app's locks
    // were gone, that close could remove the -wal file and the second count would miss the new
    // account.
    const std::string before = countAccounts();
    exec(
        "INSERT INTO Account (name, accountType, balance, includeAccount, deleteOK) VALUES ('Later', '', 0, 'Y', "
        "'Y');");
    // The command's output ends in a line break, where atoi stops, so the counts are compared as
    // numbers.
    EXPECT_EQ(std::atoi(countAccounts().c_str()), std::atoi(before.c_str()) + 1);
    EXPECT_TRUE(fnd::Files::exists(ledger + "-wal"));
}

TEST_F(BackupContainerTest, RefusedContainersChangeNothingAndSayWhy) {
    fillLedger(100, 25.5, "EUR", "photo");
    const auto good = BackupContainer::make(BackupContainer::Receipts::Excluded);
    ASSERT_TRUE(good);
    const std::string version = testenv::fileText(fnd::Files::documentsPath("version.plist"));
    const std::string database = testenv::fileText(fnd::Files::documentsPath("brivane.db"));
    const std::string futureVersion =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CurDBVersion</key><string>27</string></dict></plist>";

    fnd::Data damaged = *good;
    damaged[damaged.size() / 2] ^= 0x40;
    // Dividing by 32 before multiplying by 16 keeps about half the container in whole blocks: 48
    // bytes give 16, 16000 give 8000. The length alone therefore does not betray the cut.
    const fnd::Data truncated(good->begin(), good->begin() + static_cast<long>(good->size() / 32 * 16));
    // Five bytes off a multiple of 16 leave a last block of 11.
    const fnd::Data cutMidBlock(good->begin(), good->end() - 5);
    ::setenv("BRIVANE_BACKUP_PASSPHRASE", "another installation's pass phrase", 1);
    const auto foreign = BackupContainer::make(BackupContainer::Receipts::Excluded);
    ::unsetenv("BRIVANE_BACKUP_PASSPHRASE");
    // Checked only after the variable is unset, so that a failure here does not leave the foreign
    // pass phrase set for later tests.
    ASSERT_TRUE(foreign);

    struct Case {
        const char* name;
        fnd::Data container;
        std::vector<Problem> expected;  // any of these
    };
    // The first cases spoil a finished container. Those from containerOf pack chosen entries, so
    // they get past the unscrambling and fail on their content. Two problems are listed where the
    // spoiled bytes may be noticed at either stage.
    const std::vector<Case> cases = {
        {"damaged", damaged, {Problem::Damaged, Problem::NotAnArchive}},
        {"truncated", truncated, {Problem::Unscramble, Problem::NotAnArchive}},
        {"cut in the middle of a block", cutMidBlock, {Problem::Unscramble}},
        {"another pass phrase", *foreign, {Problem::Unscramble, Problem::NotAnArchive}},
        {"empty", {}, {Problem::Unscramble}},
        {"not a zip archive", testenv::containerOf({}), {Problem::NotAnArchive}},
        {"an entry leaving the folder",
         testenv::containerOf({{"version.plist", version}, {"brivane.db", database}, {"../1.jpg", "x"}}),
         {Problem::UnsafeEntry}},
        {"an absolute entry",
         testenv::containerOf({{"version.plist", version}, {"brivane.db", database}, {"/tmp/1.jpg", "x"}}),
         {Problem::UnsafeEntry}},
        {"an entry over the archive itself",
         testenv::containerOf({{"Brivane.data", "x"}, {"version.plist", version}, {"brivane.db", database}}),
         {Problem::UnsafeEntry}},
        {"no version.plist", testenv::containerOf({{"brivane.db", database}}), {Problem::MissingVersion}},
        {"no brivane.db", testenv::containerOf({{"version.plist", version}}), {Problem::MissingDatabase}},
        {"a version from a later program",
         testenv::containerOf({{"version.plist", futureVersion}, {"brivane.db", database}}),
         {Problem::NewerVersion}},
        {"a database that is not one",
         testenv::containerOf({{"version.plist", version}, {"brivane.db", std::string(4096, 'x')}}),
         {Problem::BadDatabase}},
        {"a cut-off database",
         testenv::containerOf({{"version.plist", version}, {"brivane.db", database.substr(0, database.size() / 2)}}),
         {Problem::BadDatabase}},
    };
    // Taken after the containers are made, so that only the refused restores lie between this
    // state and the comparisons.
    const auto before = testenv::ledgerFiles();
    const auto rows = testenv::ledgerRows();
    const std::string upload = fnd::Files::join(fnd::Files::tempDir(), "upload.data");
    for (const auto& c : cases)
        for (const bool fromFile : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fromFile ? ", from a file" : ""));
            // Without this, files left by the previous case could stand in for a missing one, and
            // "no version.plist" might find a version after all.
            fnd::Files::remove(staging());
            ASSERT_TRUE(fnd::Files::writeAtomically(upload, std::string(c.container.begin(), c.container.end())));
            const RestoreOutcome outcome = fromFile ? BackupContainer::unpackFile(upload, staging())
                                                    : BackupContainer::unpack(c.container, staging());
            EXPECT_FALSE(outcome.ok());
            EXPECT_NE(std::find(c.expected.begin(), c.expected.end(), outcome.problem), c.expected.end())
                << static_cast<int>(outcome.problem);
            EXPECT_FALSE(outcome.reason.empty());
            // The ledger service refuses the same folder on its own.
            EXPECT_FALSE(LedgerReplacement::replaceLedger(staging()).ok());
            EXPECT_EQ(testenv::ledgerFiles(), before);
            // From the staging folder "../1.jpg" leads to this path, so a file here would mean
            // that an entry had left the folder.
            EXPECT_FALSE(fnd::Files::exists(fnd::Files::join(fnd::Files::tempDir(), "1.jpg")));
        }
    EXPECT_EQ(testenv::ledgerRows(), rows);
}

TEST_F(BackupContainerTest, ContainersOverTheSizeLimitsAreRefused) {
    fillLedger(100, 25.5, "EUR", "photo");
    const auto container = BackupContainer::make(BackupContainer::Receipts::Included);
    ASSERT_TRUE(container);
    BackupContainer::Limits tooSmallContainer;
    // One byte below the real size, the closest limit that must still refuse.
    tooSmallContainer.maxContainerBytes = container->size() - 1;
    BackupContainer::Limits tooFewBytes;
    tooFewBytes.unpacked.maxTotalBytes = 1000;
    BackupContainer::Limits tooFewEntries;
    // The container holds three entries: version.plist, brivane.db and 1.jpg.
    tooFewEntries.unpacked.maxEntries = 2;
    const std::string upload = fnd::Files::join(fnd::Files::tempDir(), "upload.data");
    ASSERT_TRUE(fnd::Files::writeAtomically(upload, std::string(container->begin(), container->end())));
    // Each set lowers a single limit and leaves the others at their defaults, so a refusal can
    // only come from that one.
    for (const auto& limits : {tooSmallContainer, tooFewBytes, tooFewEntries}) {
        fnd::Files::remove(staging());
        EXPECT_EQ(BackupContainer::unpack(*container, staging(), limits).problem, Problem::TooLarge);
        fnd::Files::remove(staging());
        EXPECT_EQ(BackupContainer::unpackFile(upload, staging(), limits).problem, Problem::TooLarge);
    }
}

}  // namespace
