/*
 * Drives the backup and restore screen on a phone as a person and a browser would: taps and alert
 * answers on one side, downloads and uploads through the app's own web server on the other.
 * Results are read back from the screen's message, the web root, the receipts folder and the
 * ledger's rows. Restore tests follow one path: upload a container, answer the question, then
 * compare the rows with those recorded when the container was made. The server, the restart
 * request and the notification centre are shared by the whole process, so the fixture resets them
 * around each test.
 */
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <filesystem>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/db.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/ledger/exchange/LedgerReplacement.h"
#include "Classes/ledger/exchange/ZipReader.h"
#include "Classes/screens/app/Suicide.h"
#include "Classes/screens/exchange/BackupRestoreViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/FileSizeText.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/ui/NavigationController.h"
#include "ledger/exchange/ExchangeTestSupport.h"
#include "support/ScreenFixture.h"

namespace {

class BackupRestoreViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        Suicide::resetForTesting();
        // Replaces whatever ends the app with nothing, so that pressing OK on the restart prompt
        // leaves the test process running and restartRequested() can be checked afterwards.
        Suicide::setTerminator([] {});
    }
    // Undoes the set-up from the inside out: the screen goes first, while the server and the
    // notification centre it works with still exist, and the base fixture cleans up last.
    void TearDown() override {
        screen_.reset();
        Utilities::stopHTTPServer();
        fnd::NotificationCenter::defaultCenter().reset();
        Suicide::resetForTesting();
        ScreenFixture::TearDown();
    }

    // The screen is kept in screen_ as well as in the navigation controller, so that a test can
    // call viewWillDisappear() on it directly.
    void open() {
        screen_ = ScreenCatalogue::open<BackupRestoreViewController>("BackupRestoreViewController");
        show(ui::NavigationController::withRoot(screen_));
    }
    std::string message() { return d.text("backupRestoreMessage"); }

    // A failed ASSERT returns from this function alone: the test is marked as failed, but the
    // caller goes on without the photo.
    static void addPhoto(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::join(Utilities::theReceiptsDir(), name), bytes));
    }
    // The payee goes into the SQL text as it is, so a quote in it must come doubled: "Grocer''s"
    // is stored as Grocer's. The photo is named 1.jpg on either device, which lets a test tell by
    // its bytes whose photo is there.
    static void fillLedger(const std::string& payee, const std::string& photo) {
        exec("INSERT INTO Payee(name) VALUES('" + payee + "');");
        exec("UPDATE Settings SET currency = 'EUR';");
        addPhoto("1.jpg", photo);
    }
    // Enters the second device before opening the database, so that the fresh ledger is made
    // there, and then drops what was cached from the first one. Anything needed from the first
    // device, such as its rows, must be read before this call.
    void moveToSecondDevice() {
        secondDevice_.enter();
        openFreshDatabase();
        LedgerReplacement::clearCaches();
    }
    // The ledger with one more payee, backed up: the container and the rows it holds.
    static std::pair<std::string, std::map<std::string, std::vector<std::string>>> containerWithPayee(
        const std::string& payee) {
        // Payees add up over several calls, as nothing removes the earlier ones. After calls with
        // Offered, Second and Own, the first container holds one of these payees, the second two,
        // and the open ledger all three.
        exec("INSERT INTO Payee(name) VALUES('" + payee + "');");
        const auto c = BackupContainer::make(BackupContainer::Receipts::Excluded);
        // EXPECT, because ASSERT cannot be used in a function that returns a value. If the backup
        // fails, the caller gets an empty container.
        EXPECT_TRUE(c);
        return {c ? std::string(c->begin(), c->end()) : std::string(), testenv::ledgerRows()};
    }
    static std::vector<std::string> archiveEntries(const std::string& name) {
        ZipReader reader(fnd::Files::join(Utilities::getWWWRoot(), name));
        std::vector<std::string> names;
        // An archive that cannot be read gives an empty list, so the caller's comparison fails
        // instead of an empty optional being read. Names keep the order reader.entries() gives
        // them, and the comparisons depend on it.
        for (const auto& e : reader.entries().value_or(std::vector<ZipReader::Entry>{})) names.push_back(e.name);
        return names;
    }

    std::shared_ptr<BackupRestoreViewController> screen_;
    testenv::SecondDevice secondDevice_;
};

using BackupRestoreViewControllerOnPhoneTest = testenv::OnPhone<BackupRestoreViewControllerTest>;

TEST_F(BackupRestoreViewControllerOnPhoneTest, ABackupDownloadedHereRestoresOnAnotherDeviceAfterConfirming) {
    fillLedger("Grocer''s", "photo one");
    // An extension in capitals does not count as a receipt: the folder restored at the end holds
    // 1.jpg and nothing else.
    addPhoto("2.JPG", "upper case: no receipt");
    const auto rows = testenv::ledgerRows();
    open();
    EXPECT_TRUE(d.tap("Backup App Data"));
    // The address is put together from the running server's port and access code, as neither is
    // known beforehand.
    EXPECT_NE(message().find("http://127.0.0.1:" + std::to_string(Utilities::getWWWPort()) + "/" +
                             Utilities::getWWWAccessCode() + "/. On this screen, right click the Brivane.data link"),
              std::string::npos)
        << message();
    const auto download = testenv::wifiGet("/Brivane.data");
    ASSERT_EQ(download.status, 200);
    // The downloaded bytes are already in memory, so removing the served file here does not affect
    // the upload further down.
    screen_->viewWillDisappear(false);
    EXPECT_EQ(fnd::Files::list(Utilities::getWWWRoot()), std::vector<std::string>{"logo.png"})
        << "leaving the screen takes the backup off the web root";

    moveToSecondDevice();
    // The second device differs in everything the restore should replace: another payee, other
    // bytes under the same name 1.jpg, and a photo of its own that must be gone afterwards.
    fillLedger("Other", "its own photo");
    addPhoto("9.jpg", "a photo the backup lacks");
    open();
    EXPECT_TRUE(d.tap("Restore App Data"));
    EXPECT_NE(message().find("to restore application data."), std::string::npos) << message();
    const auto ownRows = testenv::ledgerRows();
    EXPECT_EQ(testenv::wifiUpload("Brivane.data", download.body).status, 200);
    EXPECT_EQ(testenv::ledgerRows(), ownRows) << "nothing changes before confirming";
    EXPECT_TRUE(d.pressAlertButton("Restore"));
    EXPECT_TRUE(d.pressAlertButton("OK")) << "the restart prompt";
    EXPECT_TRUE(Suicide::restartRequested());

    EXPECT_EQ(message(), "Backup data has been restored. Please restart app.");
    // These are the first device's rows, recorded before the move, so equality also shows that the
    // payee Other is gone.
    EXPECT_EQ(testenv::ledgerRows(), rows);
    EXPECT_EQ(fnd::Files::list(Utilities::theReceiptsDir()), std::vector<std::string>{"1.jpg"});
    EXPECT_EQ(testenv::fileText(fnd::Files::join(Utilities::theReceiptsDir(), "1.jpg")), "photo one");
}

// An upload whose ledger the disk cannot hold says so, as the other ways of a restore do.
TEST_F(BackupRestoreViewControllerOnPhoneTest, AnUploadTheDiskCannotHoldSaysSo) {
    fillLedger("Mine", "photo");
    // 12 MB of notes that the archive packs into little.
    exec("INSERT INTO Payee(name, notes) VALUES('Large', printf('%.*c', 12000000, 'x'));");
    const auto large = BackupContainer::make(BackupContainer::Receipts::Excluded);
    ASSERT_TRUE(large);
    // Removed only after the container was made: the backup keeps the large row, while the open
    // ledger is small again and its rows can serve as the state to be preserved.
    exec("DELETE FROM Payee WHERE name = 'Large';");
    const auto rows = testenv::ledgerRows();
    open();
    EXPECT_TRUE(d.tap("Restore App Data"));
    {
        // The limit is 8 << 20 = 8388608 bytes. The packed upload stays below it, but the ledger
        // inside, with 12000000 bytes of notes, does not, so the failure comes while unpacking.
        // The inner block ends the limit before the checks that follow.
        const testenv::FileSizeLimit full(8 << 20);
        EXPECT_EQ(testenv::wifiUpload("Brivane.data", std::string(large->begin(), large->end())).status, 200);
    }
    // Position 0 means the message starts with this sentence; what follows it is left open.
    EXPECT_EQ(message().rfind("There is not enough free space on this device for the restore.", 0), 0u) << message();
    EXPECT_EQ(d.alert(), nullptr) << "no confirmation";
    EXPECT_EQ(testenv::ledgerRows(), rows);
    // What was written of the ledger before the disk filled is gone.
    for (const auto& file : std::filesystem::recursive_directory_iterator(fnd::Files::tempDir()))
        EXPECT_NE(file.path().filename(), "brivane.db") << file.path();
}

TEST_F(BackupRestoreViewControllerOnPhoneTest, ARefusedUploadChangesNothingAndTheScreenKeepsWaiting) {
    fillLedger("Mine", "photo");
    open();
    EXPECT_TRUE(d.tap("Restore App Data"));
    // The database's shared-memory index changes with every read; the files themselves must not.
    const auto filesOnDisk = [] {
        // Leaves out the files ending in -shm, so that two calls can be compared although the
        // ledger was read in between.
        auto all = testenv::ledgerFiles();
        std::erase_if(all, [](const auto& file) { return file.first.ends_with("-shm"); });
        return all;
    };
    // Recorded after the screen was opened and Restore tapped, so whatever these steps write
    // belongs to the starting state and is not blamed on an upload.
    const auto files = filesOnDisk();
    const auto rows = testenv::ledgerRows();
    const std::string version = "Restore failed at copying version.plist. No changes made.";
    // One refused upload. An empty reason means the screen's text must equal message exactly;
    // otherwise the reason is looked for ahead of it.
    struct Case {
        const char* name;
        std::string fileName;
        std::string bytes;
        std::string message;
        std::string reason;  // what the message follows, after an empty line
    };
    // The cases go from the outside in: the file's name, the scrambling, then the archive's
    // entries, and last the database itself. Each one passes the checks before its own, which is
    // why the later ones carry the app's real version.plist.
    const Case cases[] = {
        {"a name no backup has", "notes.txt", "x", "Uploaded file should have the name Brivane.data", ""},
        {"empty", "Brivane.data", "", version, "could not be unscrambled"},
        {"damaged", "Brivane.data", std::string(4096, 'x'), version, "could not be unscrambled"},
        {"archive without version.plist", "Brivane.data",
         [] {
             const auto c = testenv::containerOf({{"brivane.db", "db"}});
             return std::string(c.begin(), c.end());
         }(),
         version, "holds no version.plist"},
        {"no database", "Brivane.data",
         [] {
             const auto c = testenv::containerOf(
                 {{"version.plist", testenv::fileText(fnd::Files::documentsPath("version.plist"))}});
             return std::string(c.begin(), c.end());
         }(),
         version, "holds no brivane.db"},
        {"a ledger that is not the app's own", "Brivane.data",
         [] {
             // The trigger goes into a snapshot, so the open ledger never has it. Otherwise it
             // would delete accounts here on an insert into Income.
             const std::string copy = fnd::Files::join(fnd::Files::tempDir(), "trigger.db");
             EXPECT_TRUE(db::snapshotTo(copy));
             sqlite3* handle = nullptr;
             EXPECT_EQ(sqlite3_open(copy.c_str(), &handle), SQLITE_OK);
             EXPECT_EQ(
                 sqlite3_exec(handle, "CREATE TRIGGER Gone AFTER INSERT ON Income BEGIN DELETE FROM Account; END;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
             // Closing the last connection also folds any write-ahead log into the file, so the
             // bytes read next hold the trigger.
             sqlite3_close(handle);
             const auto c =
                 testenv::containerOf({{"version.plist", testenv::fileText(fnd::Files::documentsPath("version.plist"))},
                                       {"brivane.db", testenv::fileText(copy)}});
             return std::string(c.begin(), c.end());
         }(),
         version, "it holds the trigger \"Gone\""},
    };
    // The cases share one open screen, so each upload also shows that the refusal before it left
    // the screen ready for another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The status is 200 for a refused file too: it tells that the upload arrived, while the
        // verdict is on the screen.
        EXPECT_EQ(testenv::wifiUpload(c.fileName, c.bytes).status, 200);
        // Every refusal says its own reason.
        if (c.reason.empty()) {
            EXPECT_EQ(message(), c.message);
        } else {
            // The reason first, then where the restore stopped.
            const std::size_t reason = message().find(c.reason);
            EXPECT_NE(reason, std::string::npos) << message();
            EXPECT_LT(reason, message().find("\n\n" + c.message)) << message();
        }
        EXPECT_EQ(d.alert(), nullptr) << "no confirmation";
        EXPECT_EQ(filesOnDisk(), files);
        EXPECT_EQ(testenv::ledgerRows(), rows);
        EXPECT_FALSE(Suicide::restartRequested());
    }

    // Declining the confirmation also leaves the screen waiting.
    const auto good = BackupContainer::make(BackupContainer::Receipts::Excluded);
    ASSERT_TRUE(good);
    const auto filesAfterBackup = filesOnDisk();  // making it folded the database's log in
    EXPECT_EQ(testenv::wifiUpload("Brivane.data", std::string(good->begin(), good->end())).status, 200);
    EXPECT_TRUE(d.pressAlertButton("Cancel"));
    EXPECT_EQ(message(), "Restore cancelled. No changes made.");
    // An empty file gets its own error here and not the 409 of a waiting restore, which shows that
    // Cancel ended the wait.
    EXPECT_EQ(testenv::wifiUpload("Brivane.data", "").status, 200);
    EXPECT_NE(message().find("could not be unscrambled"), std::string::npos) << message();

    // Leaving the screen while the confirmation is up takes it away.
    EXPECT_EQ(testenv::wifiUpload("Brivane.data", std::string(good->begin(), good->end())).status, 200);
    // Without a question on the screen, the check after leaving would pass for the wrong reason.
    ASSERT_NE(d.alert(), nullptr);
    screen_->viewWillDisappear(false);
    EXPECT_EQ(d.alert(), nullptr);
    EXPECT_EQ(filesOnDisk(), filesAfterBackup);
    EXPECT_EQ(testenv::ledgerRows(), rows);
}

// While a received backup waits for the person's answer, and once it is restored, another upload
// is refused with words: the backup offered is the one restored, and nothing is stored unseen.
TEST_F(BackupRestoreViewControllerOnPhoneTest, AnotherUploadWhileARestoreWaitsIsRefusedWithWords) {
    const auto [offered, offeredRows] = containerWithPayee("Offered");
    const std::string second = containerWithPayee("Second").first;
    // The result is not needed. The call makes the open ledger differ from both containers, so a
    // restore that did nothing would be noticed.
    containerWithPayee("Own");
    open();
    EXPECT_TRUE(d.tap("Restore App Data"));
    EXPECT_EQ(testenv::wifiUpload("Brivane.data", offered).status, 200);
    ASSERT_NE(d.alert(), nullptr);

    // Here the refusal is in the HTTP answer, status 409 with a text, and the question for the
    // first upload stays open to be answered below.
    const auto waiting = testenv::wifiUpload("Brivane.data", second);
    EXPECT_EQ(waiting.status, 409);
    EXPECT_NE(waiting.body.find("Another backup waits on the device for its restore to be confirmed, so this file "
                                "was not stored."),
              std::string::npos)
        << waiting.body;
    EXPECT_TRUE(d.pressAlertButton("Restore"));
    EXPECT_TRUE(d.pressAlertButton("OK")) << "the restart prompt";
    EXPECT_EQ(testenv::ledgerRows(), offeredRows);

    // The restart was confirmed but the terminator does nothing, so the app is still running in
    // the state between restore and restart, in which uploads stay refused.
    const auto restored = testenv::wifiUpload("Brivane.data", second);
    EXPECT_EQ(restored.status, 409);
    EXPECT_NE(restored.body.find("Backup data has been restored. Please restart app."), std::string::npos);
}

TEST_F(BackupRestoreViewControllerOnPhoneTest, ReceiptPhotosGoIntoArchivesOfAtMostFiftyMegabytes) {
    // 30 << 20 is 31457280 bytes, so two such photos exceed fifty megabytes and 2.jpg has to start
    // a second archive, where 3.jpg still fits. Zeros deflate to almost nothing, so the split also
    // shows that the limit does not go by a deflated size.
    const std::string thirty(30u << 20, '\0');
    addPhoto("1.jpg", thirty);
    addPhoto("2.jpg", thirty);
    addPhoto("3.jpg", "small");
    addPhoto("4.JPG", "not a receipt");
    open();
    EXPECT_TRUE(d.tap("Backup Receipt Images"));
    EXPECT_NE(message().find("your can download files Receipts.zip,  Receipts2.zip, etc."), std::string::npos);
    EXPECT_EQ(archiveEntries("Receipts.zip"), std::vector<std::string>{"1.jpg"});
    EXPECT_EQ(archiveEntries("Receipts2.zip"), (std::vector<std::string>{"2.jpg", "3.jpg"}));
    EXPECT_EQ(testenv::wifiGet("/Receipts2.zip").status, 200);

    // What is left fits into one archive. The second archive of the earlier tap must then be
    // deleted, or the web root would go on offering a photo that no longer exists.
    fnd::Files::remove(fnd::Files::join(Utilities::theReceiptsDir(), "2.jpg"));
    EXPECT_TRUE(d.tap("Backup Receipt Images"));
    EXPECT_EQ(archiveEntries("Receipts.zip"), (std::vector<std::string>{"1.jpg", "3.jpg"}));
    EXPECT_FALSE(fnd::Files::exists(fnd::Files::join(Utilities::getWWWRoot(), "Receipts2.zip")));
}

// A declined backup is gone: a later upload raises the question only for itself, names that file,
// and Restore brings in what it holds. A backup under another name the app or a browser gives it is
// taken; an upload that is no backup never raises the question.
TEST_F(BackupRestoreViewControllerOnPhoneTest, ADeclinedBackupIsGoneAndTheQuestionNamesTheUploadItRestores) {
    // The chosen backup holds both payees and the declined one only its own, so the rows at the
    // end tell which of the two was restored.
    const auto [declined, declinedRows] = containerWithPayee("Declined");
    const auto [chosen, chosenRows] = containerWithPayee("Chosen");
    containerWithPayee("Own");
    open();
    EXPECT_TRUE(d.tap("Restore App Data"));
    EXPECT_EQ(testenv::wifiUpload("Brivane.data", declined).status, 200);
    ASSERT_NE(d.alert(), nullptr);
    // The question names the file and its size; what comes after the second comma is not checked.
    EXPECT_NE(d.alert()->message().find("\n\nBrivane.data, " + fnd::fileSizeText(declined.size()) + ", "),
              std::string::npos)
        << d.alert()->message();
    EXPECT_TRUE(d.pressAlertButton("Cancel"));
    EXPECT_EQ(fnd::Files::list(Utilities::getWWWRoot()), std::vector<std::string>{"logo.png"});

    EXPECT_EQ(testenv::wifiUpload("notes.txt", "a stranger's notes").status, 200);
    EXPECT_EQ(message(), "Uploaded file should have the name Brivane.data");
    EXPECT_EQ(d.alert(), nullptr) << "no question for what is no backup";

    // The number in brackets is what browsers add when a file of that name has already been
    // downloaded.
    EXPECT_EQ(testenv::wifiUpload("Brivane (1).data", chosen).status, 200);
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_NE(d.alert()->message().find("\n\nBrivane (1).data, " + fnd::fileSizeText(chosen.size()) + ", "),
              std::string::npos)
        << d.alert()->message();
    EXPECT_TRUE(d.pressAlertButton("Restore"));
    EXPECT_TRUE(d.pressAlertButton("OK")) << "the restart prompt";
    EXPECT_EQ(testenv::ledgerRows(), chosenRows);
    EXPECT_NE(testenv::ledgerRows(), declinedRows);
}

}  // namespace
