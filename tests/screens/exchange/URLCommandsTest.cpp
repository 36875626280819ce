/*
 * Hands URLs to the app and checks what becomes of the ledger, the photos, the credential files,
 * the inbox and the Import folder. Restore tests make a backup and then change the ledger, so a
 * restored state and an untouched one differ in payee, photo name and credential files. A restore
 * URL is only held when it opens; the work, and the finding of any damage, waits for the answer to
 * the question on screen. Bank files are loaded at once, without a question. The waiting URL and
 * the restart request are reached through static functions, so they are reset between uses.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/screens/app/Suicide.h"
#include "Classes/screens/exchange/URLCommands.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Files.h"
#include "Platform/ui/AlertView.h"
#include "ledger/exchange/ExchangeTestSupport.h"
#include "support/AppDelegateTestSupport.h"

namespace {

// Written only after the backup is made, so a restore cannot bring them back: a successful one
// must remove all three, a failed one must leave them.
constexpr const char* kCredentialFiles[] = {"bv_secure.db", "options.plist", "fiList.json"};

class URLCommandsTest : public testenv::AppDelegateTest {
protected:
    void SetUp() override {
        AppDelegateTest::SetUp();
        launch();
        // With an empty terminator a test can press OK on the restart prompt and go on to read the
        // restart flag.
        Suicide::setTerminator([] {});
        URLCommands::resetForTesting();
    }

    // The photo 5.jpg of the backup: bytes that do not compress, so that a restore link holding it
    // is read in many pieces.
    static const std::string& photoOfTheBackup() {
        // The fixed seed and the single initialization give the same 300000 bytes on each call, so
        // the bytes written before the backup can be compared with those read after the restore.
        static const std::string photo = [] {
            std::mt19937 random(5);
            std::string bytes(300000, '\0');
            for (char& byte : bytes) byte = static_cast<char>(random());
            return bytes;
        }();
        return photo;
    }

    // A backup of a ledger with the payee "From the backup" and the photo 5.jpg; the ledger then
    // moves on: another payee, another photo, and a credentials store.
    static fnd::Data backupThenChangeTheLedger() {
        exec("INSERT INTO Payee (name) VALUES ('From the backup');");
        writeFile(fnd::Files::join(Utilities::theReceiptsDir(), "5.jpg"), photoOfTheBackup());
        auto container = BackupContainer::make(BackupContainer::Receipts::Included);
        // A function that returns a value cannot use the ASSERT macros, so a missing container is
        // recorded here and an empty one is returned below.
        EXPECT_TRUE(container);
        // There is no WHERE clause: every payee is renamed, and the joined names read exactly
        // "Current" until a restore brings the old name back.
        exec("UPDATE Payee SET name = 'Current';");
        // With 5.jpg gone and 9.jpg new, a restore has to do both: bring back a photo and drop one
        // that the backup does not hold.
        fnd::Files::remove(fnd::Files::join(Utilities::theReceiptsDir(), "5.jpg"));
        writeFile(fnd::Files::join(Utilities::theReceiptsDir(), "9.jpg"), "photo of now");
        for (const char* name : kCredentialFiles) writeFile(fnd::Files::documentsPath(name), "secret");
        return container.value_or(fnd::Data{});
    }

    // A failed ASSERT here ends only this helper. The test that called it is marked as failed but
    // runs on.
    static void writeFile(const std::string& path, const std::string& bytes) {
        ASSERT_TRUE(fnd::Files::writeAtomically(path, bytes));
    }

    // A document handed to the app, as the page hands them over.
    static std::string documentURL(const std::string& name, const std::string& bytes) {
        const std::string inbox = fnd::Files::documentsPath("Inbox");
        fnd::Files::createDirectory(inbox);
        writeFile(fnd::Files::join(inbox, name), bytes);
        return "file://" + fnd::Files::join(inbox, name);
    }

    // The URL-safe alphabet has no "+" or "/", but the text may still end in "=" padding.
    static std::string restoreLink(const fnd::Data& container) {
        return "tiramobv://localhost/restoreDatabase?" + fnd::Base64::encode(container, fnd::Base64::Alphabet::UrlSafe);
    }

    bool open(const std::string& url) { return app().handleOpenURL(url); }

    // Answers the confirmation; false when none was shown.
    [[nodiscard]] bool confirm(const std::string& title, const std::string& answer) {
        // The title is compared before anything is pressed, so an alert other than the expected
        // one stays unanswered and the caller sees false.
        if (!d.alert() || d.alert()->title() != title) return false;
        return d.pressAlertButton(answer);
    }
};

TEST_F(URLCommandsTest, TheHandlerReadsPathQueryAndExtension) {
    struct Case {
        const char* url;
        const char* path;
        const char* query;
        const char* extension;
        bool isFile;
    };
    // The less obvious cases: "#top" ends up in neither path nor query, a space in a file path is
    // kept, an extension keeps its capitals, and a name that is only ".bv" has no extension.
    const Case cases[] = {
        {"tiramobv://localhost/restoreDatabase?QUJD", "/restoreDatabase", "QUJD", "", false},
        {"tiramobv://localhost/importDatabase#top", "/importDatabase", "", "", false},
        {"file:///home/ana/Inbox/My backup.bv", "/home/ana/Inbox/My backup.bv", "", "bv", true},
        {"https://bank.example/get/statement.QFX?id=7", "/get/statement.QFX", "id=7", "QFX", false},
        {"tiramobv://localhost", "", "", "", false},
        {"file:///home/ana/.bv", "/home/ana/.bv", "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto parts = URLCommands::parse(c.url);
        EXPECT_EQ(parts.path, c.path);
        EXPECT_EQ(parts.query, c.query);
        EXPECT_EQ(parts.extension, c.extension);
        EXPECT_EQ(parts.isFile, c.isFile);
    }
}

TEST_F(URLCommandsTest, ConfirmedRestoresReplaceTheLedgerPhotosAndCredentials) {
    struct Case {
        const char* name;
        bool document;
        const char* linkPath;
        const char* question;
        const char* restartTitle;
    };
    const Case cases[] = {
        {"restore link", false, "/restoreDatabase", "Restore from Brivane Backup?", "Restore successful"},
        {"backup document", true, "", "Restore from Brivane Backup?", "Restore successful"},
        {"import link", false, "/importDatabase", "Import from Brivane Free?", "Import successful"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pass before left "From the backup" in the table. Without this, the next insert would
        // add a second row of that name and the joined names would no longer match.
        exec("DELETE FROM Payee;");
        const fnd::Data container = backupThenChangeTheLedger();
        std::string url = c.document
                              ? documentURL("Brivane 2026-12-13.bv", std::string(container.begin(), container.end()))
                              : restoreLink(container);
        // 16 is the length of "/restoreDatabase", so just the command is exchanged and the query
        // stays as it was.
        if (!c.document) url.replace(url.find("/restoreDatabase"), 16, c.linkPath);
        // A link whose padding was left off restores all the same.
        if (!c.document) url.erase(url.find_last_not_of('=') + 1);

        ASSERT_TRUE(open(url));
        // The URL is held while the question is open, and it must be gone once the restore has
        // ended, which is checked further down.
        EXPECT_EQ(URLCommands::importURL(), url);
        ASSERT_TRUE(confirm(c.question, "Yes"));
        ASSERT_NE(d.alert(), nullptr);
        EXPECT_EQ(d.alert()->title(), c.restartTitle);
        EXPECT_EQ(value("SELECT group_concat(name) FROM Payee;"), "From the backup");
        EXPECT_EQ(fnd::Files::list(Utilities::theReceiptsDir()), std::vector<std::string>{"5.jpg"});
        // Comparing inside EXPECT_TRUE keeps 300000 raw bytes out of a failure message.
        EXPECT_TRUE(testenv::fileText(fnd::Files::join(Utilities::theReceiptsDir(), "5.jpg")) == photoOfTheBackup());
        for (const char* name : kCredentialFiles) EXPECT_FALSE(fnd::Files::exists(fnd::Files::documentsPath(name)));
        EXPECT_FALSE(URLCommands::importURL());
        // This tells something only in the document pass, since the links never put a file in the
        // inbox.
        EXPECT_FALSE(fnd::Files::exists(fnd::Files::documentsPath("Inbox/Brivane 2026-12-13.bv")));
        ASSERT_TRUE(d.pressAlertButton("OK"));
        EXPECT_TRUE(Suicide::restartRequested());
        // The flag is cleared so that the next pass has to prove its own restart, and the empty
        // terminator is set again after the reset.
        Suicide::resetForTesting();
        Suicide::setTerminator([] {});
    }
}

TEST_F(URLCommandsTest, ADamagedContainerChangesNothingAndSaysWhy) {
    const fnd::Data container = backupThenChangeTheLedger();
    // Only the last 16 bytes are missing, so the container still begins like a whole one.
    fnd::Data truncated(container.begin(), container.end() - 16);
    struct Case {
        const char* name;
        std::string url;
    };
    const Case cases[] = {
        {"query that is no Base64", "tiramobv://localhost/restoreDatabase?not*base64!"},
        {"empty query", "tiramobv://localhost/restoreDatabase"},
        {"truncated container", restoreLink(truncated)},
        {"document of another kind", documentURL("letter.bv", "Dear Ana, ...")},
        {"archive without a ledger", restoreLink(testenv::containerOf({{"notes.txt", "hello"}}))},
        {"document that is gone", "file:///nowhere/backup.bv"},
    };
    // Taken once, before the first case, and compared after each: a change left by one case would
    // also show in those that follow.
    const auto rows = testenv::ledgerRows();
    const std::string plist = testenv::fileText(fnd::Files::documentsPath("version.plist"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Even an empty query or a file that does not exist is accepted here and leads to the
        // question. The failure is told only after "Yes".
        ASSERT_TRUE(open(c.url));
        ASSERT_TRUE(confirm("Restore from Brivane Backup?", "Yes"));
        ASSERT_NE(d.alert(), nullptr);
        EXPECT_EQ(d.alert()->title(), "Import failed");
        // The reason first, then where the restore stopped.
        const std::string& said = d.alert()->message();
        const std::size_t where = said.find("\n\nRestore failed at copying version.plist. No changes made.");
        EXPECT_NE(where, std::string::npos) << said;
        // A position above 0 means that some reason stands before the blank line. A text that was
        // not found gives npos, which is also above 0, so the check before this one is needed too.
        EXPECT_GT(where, 0u) << said;
        ASSERT_TRUE(d.pressAlertButton("OK"));
        EXPECT_EQ(testenv::ledgerRows(), rows);
        EXPECT_EQ(testenv::fileText(fnd::Files::documentsPath("version.plist")), plist);
        EXPECT_EQ(fnd::Files::list(Utilities::theReceiptsDir()), std::vector<std::string>{"9.jpg"});
        for (const char* name : kCredentialFiles) EXPECT_TRUE(fnd::Files::exists(fnd::Files::documentsPath(name)));
        EXPECT_FALSE(Suicide::restartRequested());
    }
}

TEST_F(URLCommandsTest, NoKeepsTheLedger) {
    const fnd::Data container = backupThenChangeTheLedger();
    ASSERT_TRUE(open(restoreLink(container)));
    ASSERT_TRUE(confirm("Restore from Brivane Backup?", "No"));
    EXPECT_EQ(d.alert(), nullptr);
    EXPECT_EQ(value("SELECT group_concat(name) FROM Payee;"), "Current");
    EXPECT_FALSE(URLCommands::importURL());
}

// A document handed over waits in the inbox only until it is answered: refused, replaced by a
// later one, or restored.
TEST_F(URLCommandsTest, ADocumentLeavesTheInboxOnceAnswered) {
    const fnd::Data container = backupThenChangeTheLedger();
    const std::string bytes(container.begin(), container.end());
    ASSERT_TRUE(open(documentURL("refused.bv", bytes)));
    ASSERT_TRUE(confirm("Restore from Brivane Backup?", "No"));
    ASSERT_TRUE(open(documentURL("first.bv", bytes)));
    ASSERT_TRUE(open(documentURL("second.bv", bytes)));  // asked again, for the later one
    // The refused document is gone since its "No", and opening the second one removed the first
    // while the second still waits.
    EXPECT_EQ(fnd::Files::list(fnd::Files::documentsPath("Inbox")), std::vector<std::string>{"second.bv"});
    ASSERT_TRUE(confirm("Restore from Brivane Backup?", "Yes"));
    EXPECT_EQ(value("SELECT group_concat(name) FROM Payee;"), "From the backup");
    EXPECT_TRUE(fnd::Files::list(fnd::Files::documentsPath("Inbox")).empty());
}

TEST_F(URLCommandsTest, BankFilesReplaceTheImportFolder) {
    struct Case {
        const char* name;
        bool handled;
    };
    // Endings in all capitals or all small letters are taken, the mixed "Qfx" is not. The two
    // refused names stand last, so whatever they leave in the inbox cannot disturb the check that
    // it is empty.
    const Case cases[] = {{"statement.QFX", true}, {"statement.ofx", true},  {"export.csv", true},
                          {"export.CSV", true},    {"statement.Qfx", false}, {"statement.txt", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Utilities::cleanUpImportDir();
        // An older file shows the difference: a handled document takes its place, a refused one
        // leaves it alone.
        writeFile(fnd::Files::join(Utilities::theImportDir(), "older.ofx"), "older");
        EXPECT_EQ(open(documentURL(c.name, "OFXHEADER:100")), c.handled);
        if (!c.handled) {
            EXPECT_EQ(d.alert(), nullptr);
            EXPECT_EQ(fnd::Files::list(Utilities::theImportDir()), std::vector<std::string>{"older.ofx"});
            continue;
        }
        EXPECT_EQ(fnd::Files::list(Utilities::theImportDir()), std::vector<std::string>{c.name});
        EXPECT_TRUE(fnd::Files::list(fnd::Files::documentsPath("Inbox")).empty()) << "read and removed";
        EXPECT_EQ(testenv::fileText(fnd::Files::join(Utilities::theImportDir(), c.name)), "OFXHEADER:100");
        ASSERT_NE(d.alert(), nullptr);
        EXPECT_EQ(d.alert()->title(), "OFX/QFX/CSV data loaded");
        EXPECT_EQ(d.alert()->message(),
                  "Please go to the Accounts->Import screen to review and import the data into an Account.");
        ASSERT_TRUE(d.pressAlertButton("OK"));
    }
    EXPECT_FALSE(open("https://example.org/index.html"));
}

}  // namespace
