// The brivane program as a person starts it: options, one app per Documents folder, and a ledger
// that cannot be used.
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/db.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/PropertyList.h"
#include "app/AppProcess.h"
#include "support/TestEnv.h"

namespace {

using apptest::AppProcess;

class BrivaneProgramTest : public testenv::AppTest {
protected:
    // A new folder for the program's Documents, beside the test's own.
    std::string newFolder(const std::string& name) {
        const std::string dir = fnd::Files::join(fnd::Files::tempDir(), name);
        fnd::Files::remove(dir);
        return dir;
    }
};

std::vector<std::string> tablesOf(const std::string& path) {
    std::vector<std::string> tables;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(handle, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;", -1, &stmt,
                           nullptr);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(handle);
    return tables;
}

// Waits until the folder's version.plist says the current version (the steps write their own).
bool waitForCurrentVersion(const std::string& documents, double seconds) {
    const std::string path = fnd::Files::join(documents, "version.plist");
    for (double waited = 0; waited < seconds; waited += 0.05) {
        const auto plist = fnd::PropertyList::read(path);
        if (plist && (*plist)["CurDBVersion"].asString() == std::to_string(db::kSchemaVersion)) return true;
        ::usleep(50000);
    }
    return false;
}

TEST_F(BrivaneProgramTest, OptionErrorsNameTheBadValue) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--port", "99999"}, "brivane: --port must be a number from 0 to 65535, not \"99999\""},
        {{"--port", "80x"}, "brivane: --port must be a number from 0 to 65535, not \"80x\""},
        {{"--device", "watch"}, "brivane: --device must be phone, large-phone or tablet, not \"watch\""},
        {{"--documents", ""}, "brivane: --documents needs a folder, not \"\""},
        {{"--device"}, "brivane: --device needs a value"},
        {{"--colour", "red"}, "brivane: unknown option \"--colour\""},
        {{"--clock", "2026-02-30 10:00:00"},
         "brivane: --clock must be a local time yyyy-MM-dd HH:mm:ss, not \"2026-02-30 10:00:00\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        AppProcess app(c.arguments);
        EXPECT_EQ(app.waitForExit(), 2);
        EXPECT_EQ(app.errors().rfind(std::string(c.message) + "\nUsage: brivane", 0), 0u) << app.errors();
    }
}

// A test starts the app on a day of its choosing; the status bar's clock runs on from there.
TEST_F(BrivaneProgramTest, TheClockStartsWhereATestSetsIt) {
    AppProcess app({"--documents", newFolder("Clock"), "--clock", "2031-05-06 07:08:09"});
    const auto address = app.waitForAddress();
    ASSERT_TRUE(address) << app.errors();
    EXPECT_NE(apptest::httpGet(*address, "state").find("\"time\":\"07:08\""), std::string::npos);
    EXPECT_EQ(app.stop(), 0);
}

// Two started at one moment on a new folder: one runs and makes the whole ledger, the other says
// that the folder is taken and leaves it alone. A few rounds, since the starts race.
TEST_F(BrivaneProgramTest, TwoStartsAtOnceOnANewFolderLeaveOneRunning) {
    const std::vector<std::string> fullLedger =
        Utilities::getMultiValuesFromSql("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;", "test");
    ASSERT_GT(fullLedger.size(), 20u);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string documents = newFolder("Race" + std::to_string(round));
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::unique_ptr<AppProcess> apps[2];
        for (auto& app : apps)
            app = std::make_unique<AppProcess>(std::vector<std::string>{"--documents", documents},
                                               AppProcess::Options{.startSignal = go[0], .user = std::nullopt});
        ASSERT_EQ(::write(go[1], "gg", 2), 2);
        ::close(go[0]);
        ::close(go[1]);

        AppProcess* refused = nullptr;
        for (int wait = 0; wait < 200 && !refused; ++wait)
            for (auto& app : apps)
                if (!refused && app->waitForExit(0.05)) refused = app.get();
        ASSERT_TRUE(refused);
        AppProcess* runner = refused == apps[0].get() ? apps[1].get() : apps[0].get();
        ASSERT_EQ(refused->waitForExit(), 1) << refused->errors();
        EXPECT_NE(refused->errors().find("brivane: another Brivane is running on " + documents), std::string::npos)
            << refused->errors();
        const auto address = runner->waitForAddress();
        ASSERT_TRUE(address) << runner->errors();

        EXPECT_TRUE(waitForCurrentVersion(documents, 20));
        EXPECT_EQ(runner->stop(), 0);
        EXPECT_EQ(tablesOf(fnd::Files::join(documents, "brivane.db")), fullLedger);
    }
}

TEST_F(BrivaneProgramTest, ASecondStartIsToldTheRunningOnesAddress) {
    const std::string documents = newFolder("Taken");
    AppProcess first({"--documents", documents});
    const auto address = first.waitForAddress();
    ASSERT_TRUE(address) << first.errors();
    AppProcess second({"--documents", documents, "--device", "phone"});
    EXPECT_EQ(second.waitForExit(), 1);
    EXPECT_NE(second.errors().find("another Brivane is running on " + documents + ". Open " + *address),
              std::string::npos)
        << second.errors();
    EXPECT_EQ(second.output(), "");
    EXPECT_EQ(first.stop(), 0);

    // Once the first has ended, the folder is free again.
    AppProcess third({"--documents", documents});
    EXPECT_TRUE(third.waitForAddress()) << third.errors();
}

// A person who removes the ledger, or empties it, to start over gets a new one from the seed at the
// next start although version.plist still names the current version; the start after is quiet.
TEST_F(BrivaneProgramTest, ALedgerRemovedOrEmptiedIsMadeAgainFromTheSeed) {
    const std::vector<std::string> fullLedger =
        Utilities::getMultiValuesFromSql("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;", "test");
    const std::string documents = newFolder("StartOver");
    const std::string ledger = fnd::Files::join(documents, "brivane.db");
    {
        AppProcess first({"--documents", documents});
        ASSERT_TRUE(first.waitForAddress()) << first.errors();
        EXPECT_TRUE(waitForCurrentVersion(documents, 20));
        EXPECT_EQ(first.stop(), 0);
    }
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "emptied" : "removed");
        for (const char* suffix : {"", "-wal", "-shm"}) fnd::Files::remove(ledger + suffix);
        if (empty) {
            ASSERT_TRUE(fnd::Files::writeAtomically(ledger, ""));
        }
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start);
            // The ledger opens while the app launches, before a stop asked for is handled.
            AppProcess app({"--documents", documents});
            ASSERT_TRUE(app.waitForAddress()) << app.errors();
            EXPECT_EQ(app.stop(), 0);
            EXPECT_EQ(app.errors().find("Couldn't open the ledger"), std::string::npos) << app.errors();
            EXPECT_EQ(tablesOf(ledger), fullLedger);
        }
    }
}

// The reason is on standard error and in an alert on the page; the app runs on, leaves the files as
// it found them, and no upgrade is said to be complete.
TEST_F(BrivaneProgramTest, ALedgerThatCannotBeUsedIsReportedAndLeftAsItIs) {
    std::string bytes(8192, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7919 % 251);
    const std::string currentPlist =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CurDBVersion</key><string>26</string>"
        "<key>CurSoftwareVersion</key><string>26</string></dict></plist>";
    struct Case {
        const char* name;
        const char* sql;  // run on a new database; none: `bytes` are the file
        const char* plist;
        const char* reason;
    };
    const Case cases[] = {
        {"random bytes", nullptr, nullptr, "cannot be read: "},
        {"a Settings table alone", "CREATE TABLE Settings (currency TEXT); INSERT INTO Settings VALUES ('USD');",
         currentPlist.c_str(), "is not a Brivane ledger: it has no table Account"},
        {"a ledger of a newer version", "CREATE TABLE Settings (currency TEXT); PRAGMA user_version = 99;",
         currentPlist.c_str(), "was made by a newer version of Brivane (database version 99)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string documents = newFolder("Unusable");
        ASSERT_TRUE(fnd::Files::createDirectory(documents));
        const std::string ledger = fnd::Files::join(documents, "brivane.db");
        const std::string plist = fnd::Files::join(documents, "version.plist");
        if (c.sql) {
            sqlite3* handle = nullptr;
            ASSERT_EQ(sqlite3_open(ledger.c_str(), &handle), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(handle, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(handle);
        } else {
            ASSERT_TRUE(fnd::Files::writeAtomically(ledger, bytes));
        }
        if (c.plist) {
            ASSERT_TRUE(fnd::Files::writeAtomically(plist, c.plist));
        }
        const auto ledgerBefore = fnd::Files::read(ledger);

        AppProcess app({"--documents", documents});
        const auto address = app.waitForAddress();
        ASSERT_TRUE(address) << app.errors();
        std::string page;
        for (int i = 0; i < 100 && page.find("Couldn't open the ledger") == std::string::npos; ++i) {
            ::usleep(50000);
            page = apptest::httpGet(*address, "state");
        }
        EXPECT_NE(page.find(c.reason), std::string::npos) << page;
        ::usleep(1500000);  // past the time the data steps would run
        page = apptest::httpGet(*address, "state");
        EXPECT_EQ(page.find("Data upgrade completed successfully."), std::string::npos) << page;
        EXPECT_EQ(app.stop(), 0);
        EXPECT_NE(app.errors().find("Couldn't open the ledger: " + ledger + " " + c.reason), std::string::npos)
            << app.errors();
        EXPECT_EQ(fnd::Files::read(ledger), ledgerBefore);
        EXPECT_EQ(fnd::Files::exists(plist), c.plist != nullptr);
    }
}

// What the app writes holds every figure, the lock passcode and the group password: its files and
// folders are its owner's alone, a folder others could read is narrowed at the start, and no
// temporary folder or document of an earlier run outlives it.
TEST_F(BrivaneProgramTest, ItsFilesAreTheOwnersAloneAndNoTemporaryFolderOutlivesItsRun) {
    const std::string base = newFolder("Private");
    const std::string documents = fnd::Files::join(base, "Documents");
    const std::string wide = fnd::Files::join(base, "Wide");
    const std::string tmp = fnd::Files::join(base, "tmp");
    ASSERT_TRUE(fnd::Files::createDirectory(tmp));
    // The temporary folder of a run that has ended, and the ledger of a run started by hand.
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string leftover = fnd::Files::join(tmp, "brivane-" + std::to_string(ended) + "-AbC123");
    ASSERT_TRUE(fnd::Files::createDirectory(leftover));
    ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::join(leftover, "Brivane.data"), "a plain archive"));

    const testenv::ScopedEnv temporary("TMPDIR", tmp);
    for (const std::string& folder : {documents, wide}) {
        SCOPED_TRACE(folder);
        if (folder == wide) {  // the first run's ledger, copied by hand with the usual rights
            ASSERT_TRUE(fnd::Files::createDirectory(wide));
            for (const char* name : {"brivane.db", "version.plist"}) {
                const std::string copy = fnd::Files::join(wide, name);
                ASSERT_TRUE(fnd::Files::copy(fnd::Files::join(documents, name), copy));
                ASSERT_EQ(::chmod(copy.c_str(), 0644), 0);
            }
            ASSERT_EQ(::chmod(wide.c_str(), 0755), 0);
            // A document the first run was handed and never got an answer for.
            ASSERT_TRUE(fnd::Files::createDirectory(fnd::Files::join(wide, "Inbox")));
            ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::join(wide, "Inbox/backup.bv"), "a backup"));
        }
        AppProcess app({"--documents", folder});
        ASSERT_TRUE(app.waitForAddress()) << app.errors();
        EXPECT_TRUE(waitForCurrentVersion(folder, 20));
        EXPECT_FALSE(fnd::Files::exists(leftover)) << "what an ended run left goes at the start";
        EXPECT_FALSE(fnd::Files::exists(fnd::Files::join(folder, "Inbox")));
        EXPECT_EQ(app.stop(), 0);
        EXPECT_TRUE(fnd::Files::exists(fnd::Files::join(folder, "brivane.db")));
        EXPECT_EQ(testenv::openToOthers(folder), std::vector<std::string>{});
        EXPECT_EQ(testenv::openToOthers(folder + ".keychain"), std::vector<std::string>{});
        EXPECT_EQ(app.errors().find("they are now the owner's alone") != std::string::npos, folder == wide)
            << app.errors();
        EXPECT_EQ(fnd::Files::list(tmp), std::vector<std::string>{}) << "the run's own temporary folder went with it";
    }
}

// Whether a user who is neither the owner nor in the group may enter every folder on the way.
bool othersCanReach(const std::filesystem::path& path) {
    for (auto p = std::filesystem::absolute(path);; p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0 || (S_ISDIR(st.st_mode) && !(st.st_mode & S_IXOTH))) return false;
        if (p == p.root_path()) return true;
    }
}

// The program with its Resources in a folder that every user may enter, wherever the build lies,
// removed with the object; also the place for that user's Documents folder.
class ReachableCopy {
public:
    ReachableCopy() {
        for (const char* base : {static_cast<const char*>(std::getenv("TMPDIR")), "/tmp"}) {
            if (!base || !*base || !othersCanReach(base)) continue;
            std::string pattern = fnd::Files::join(base, "brivane-reachable-XXXXXX");
            if (!::mkdtemp(pattern.data())) continue;
            folder_ = pattern;
            break;
        }
        if (folder_.empty()) return;
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path program = BRIVANE_APP_PROGRAM;
        fs::copy_file(program, fs::path(folder_) / "brivane", ec);
        if (!ec) fs::copy(fnd::Files::resourcesDir(), fs::path(folder_) / "Resources", fs::copy_options::recursive, ec);
        if (ec || ::chmod(folder_.c_str(), 0755) != 0) fnd::Files::remove(std::exchange(folder_, ""));
    }
    ~ReachableCopy() {
        if (!folder_.empty()) fnd::Files::remove(folder_);
    }
    ReachableCopy(const ReachableCopy&) = delete;
    ReachableCopy& operator=(const ReachableCopy&) = delete;

    bool made() const { return !folder_.empty(); }
    std::string program() const { return fnd::Files::join(folder_, "brivane"); }
    std::string path(const std::string& name) const { return fnd::Files::join(folder_, name); }

private:
    std::string folder_;
};

// As root the folder's permission bits stop nothing, so the program then runs as an ordinary user,
// from a copy that user can reach.
TEST_F(BrivaneProgramTest, AReadOnlyFolderIsReportedAndLeftAsItIs) {
    const bool asAnotherUser = ::geteuid() == 0;
    std::optional<ReachableCopy> copy;
    if (asAnotherUser) {
        copy.emplace();
        if (!copy->made()) GTEST_SKIP() << "no folder that user 65534 may enter holds a copy of the program";
    }
    const std::string documents = asAnotherUser ? copy->path("ReadOnly") : newFolder("ReadOnly");
    ASSERT_TRUE(fnd::Files::createDirectory(documents));
    ASSERT_EQ(::chmod(documents.c_str(), 0555), 0);
    AppProcess::Options options;
    if (asAnotherUser) {
        options.user = 65534;
        options.program = copy->program();
    }
    AppProcess app({"--documents", documents}, options);
    const bool started = app.waitForAddress().has_value();
    if (!started && app.waitForExit(0) == AppProcess::kCannotSwitchUser) {
        ::chmod(documents.c_str(), 0755);
        GTEST_SKIP() << "running as root without the right to switch to another user";
    }
    ASSERT_TRUE(started) << app.errors();
    EXPECT_TRUE(app.waitForError("Couldn't open the ledger: The Documents folder " + documents +
                                 " cannot be written: Permission denied"))
        << app.errors();
    EXPECT_EQ(app.stop(), 0);
    ::chmod(documents.c_str(), 0755);
    EXPECT_EQ(fnd::Files::list(documents), std::vector<std::string>{});
}

}  // namespace
