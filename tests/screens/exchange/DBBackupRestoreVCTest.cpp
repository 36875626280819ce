/*
 * Tests the scheduled cloud backups and the screen that links an account, lists the backups and
 * restores one, against the in-memory CloudStandIn. Requests are answered asynchronously, so a
 * test starts an action, calls settle(), and only then looks at the stored files, the alert or the
 * next backup date. The schedule is read back from its property list on disk, and the day is set
 * through the manual clock.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/screens/app/Suicide.h"
#include "Classes/screens/exchange/DBBackupRestoreVC.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/PropertyList.h"
#include "Platform/services/CloudStorage.h"
#include "Platform/services/MailHandler.h"
#include "Platform/ui/NavigationController.h"
#include "ledger/exchange/ExchangeTestSupport.h"
#include "screens/exchange/CloudStandIn.h"
#include "support/ScreenFixture.h"

namespace {

using json = nlohmann::json;
using testenv::CloudStandIn;

class DBBackupRestoreVCTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        cloud.connect();
        LedgerHooks::Hooks hooks;
        // Showing counts up while hiding sets back to 0, so a single hide ends any number of
        // shows, and busy == 0 after an action means that no indicator was left on.
        hooks.showBusyIndicator = [this](const std::string&, ui::View&) { ++busy; };
        hooks.hideBusyIndicator = [this] { busy = 0; };
        LedgerHooks::install(hooks);
        Suicide::setTerminator([] {});
    }
    void TearDown() override {
        // Comes first because it waits for open requests, whose answers may still call the hooks.
        // The hooks hold a pointer to this fixture and must be gone before it is destroyed.
        CloudStandIn::disconnect();
        LedgerHooks::reset();
        Suicide::resetForTesting();
        ScreenFixture::TearDown();
    }

    static void settle() { CloudStandIn::settle(); }
    static void setDay(int year, int month, int day) { fnd::Clock::setManual(testenv::localTime(year, month, day, 9)); }
    static std::string path(const std::string& day) { return DBBackupRestoreVC::backupFolder() + "/" + day + ".bv"; }
    // Empty both when the file is missing and when it holds no date as a string.
    static std::optional<std::string> storedNextDate() {
        const auto plist = fnd::PropertyList::read(fnd::Files::documentsPath("DropboxConfig.plist"));
        if (!plist || !(*plist)["NextBackupDate"].isString()) return std::nullopt;
        return (*plist)["NextBackupDate"].asString();
    }
    // Sets the schedule in memory and on disk alike, so that storedNextDate() starts from the same
    // state. Without a next date a backup is due at once.
    static void schedule(int frequency, std::optional<std::string> next) {
        DBBackupRestoreVC::setBackupFrequency(frequency);
        DBBackupRestoreVC::setNextBackupDate(std::move(next));
        DBBackupRestoreVC::writeConfigFile();
    }
    void openScreen() {
        nav = ui::NavigationController::withRoot(ScreenCatalogue::open("DBBackupRestoreVC"));
        show(nav);
    }
    // The cast to a reference throws if the root is another kind of screen, so a wrong screen
    // cannot go unnoticed.
    DBBackupRestoreVC& screen() { return dynamic_cast<DBBackupRestoreVC&>(*nav->viewControllers().front()); }
    // Backups of three days, the oldest holding the payee "Oldest".
    void storeBackups() {
        // The payees are replaced on every pass, so each container holds a single name: its day,
        // or Oldest for the first. That name tells which backup a restore brought in.
        for (const char* day : {"2026-12-01", "2026-12-05", "2026-12-09"}) {
            exec(std::string("DELETE FROM Payee; INSERT INTO Payee (name) VALUES ('") +
                 (std::string(day) == "2026-12-01" ? "Oldest" : day) + "');");
            const auto container = BackupContainer::make(BackupContainer::Receipts::Excluded);
            ASSERT_TRUE(container);
            cloud.put(path(day), std::string(container->begin(), container->end()));
        }
        // Current is in none of the backups, so it stays exactly when nothing was restored.
        exec("DELETE FROM Payee; INSERT INTO Payee (name) VALUES ('Current');");
    }
    void chooseBackup(const std::string& shown) {
        ASSERT_TRUE(d.tap("Select Backup File"));
        // The rows exist only once all pages of the listing have arrived.
        settle();
        ASSERT_TRUE(d.selectRow(shown));
    }

    CloudStandIn cloud;
    std::shared_ptr<ui::NavigationController> nav;
    int busy = 0;
};

using DBBackupRestoreVCOnPhoneTest = testenv::OnPhone<DBBackupRestoreVCTest>;

TEST_F(DBBackupRestoreVCOnPhoneTest, EachFrequencyMovesTheNextBackupFromTheDayOfTheUpload) {
    struct Case {
        const char* name;
        int frequency;
        const char* next;
    };
    // From January 31, 2027: seven days on is February 7 and one day on is February 1. A month on
    // would be February 31, which is cut to the month's last day, the 28th.
    const Case cases[] = {{"weekly", 0, "2027-02-07"}, {"daily", 1, "2027-02-01"}, {"monthly", 2, "2027-02-28"}};
    setDay(2027, 1, 31);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        schedule(c.frequency, std::nullopt);
        DBBackupRestoreVC::takeBackupIfNeeded(nullptr);
        settle();
        EXPECT_EQ(storedNextDate(), c.next);
    }
    // Three backups on one day, each overwriting the day's file, which restores.
    const auto files = cloud.files();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_TRUE(files.count(path("2027-01-31")));
    EXPECT_EQ(cloud.uploadArguments().size(), 3u);
    const json argument = cloud.uploadArguments().front();
    EXPECT_EQ(argument["mode"], "overwrite");
    const std::string& bytes = files.begin()->second;
    const std::string folder = fnd::Files::join(fnd::Files::tempDir(), "unpacked");
    EXPECT_TRUE(BackupContainer::unpack(fnd::Data(bytes.begin(), bytes.end()), folder).ok());
}

// Runs one daily schedule through four days: before the date, on it, days after it, and overdue
// but signed out.
TEST_F(DBBackupRestoreVCOnPhoneTest, ABackupIsTakenOnlyWhenTheNextDayHasCome) {
    setDay(2026, 12, 13);
    schedule(1, "2026-12-15");
    DBBackupRestoreVC::takeBackupIfNeeded(nullptr);
    settle();
    EXPECT_TRUE(cloud.files().empty()) << "a next day in the future suppresses the backup";

    setDay(2026, 12, 15);
    DBBackupRestoreVC::takeBackupIfNeeded(nullptr);
    settle();
    EXPECT_TRUE(cloud.files().count(path("2026-12-15")));
    EXPECT_EQ(storedNextDate(), "2026-12-16");

    setDay(2026, 12, 20);  // overdue days are caught up with one backup
    DBBackupRestoreVC::takeBackupIfNeeded(nullptr);
    settle();
    EXPECT_EQ(cloud.files().size(), 2u);
    // Counted from the day of the upload, the 20th, and not from the missed 16th.
    EXPECT_EQ(storedNextDate(), "2026-12-21");

    // A backup is due on the 22nd, as the stored date is the 21st, so the missing sign-in is the
    // only thing that holds it back.
    svc::CloudStorage::setAccessTokenForTesting("");
    setDay(2026, 12, 22);
    DBBackupRestoreVC::takeBackupIfNeeded(nullptr);
    settle();
    EXPECT_EQ(cloud.files().size(), 2u) << "without a signed-in client nothing is uploaded";
}

TEST_F(DBBackupRestoreVCOnPhoneTest, AFailedUploadIsToldAndKeepsTheScheduleForTheNextTry) {
    // The next date equals the test's current day, which is already enough for a backup. Weekly,
    // the successful second try moves it seven days on to December 20; the failed one must leave
    // it alone.
    schedule(0, "2026-12-13");
    cloud.failWith(507);
    DBBackupRestoreVC::takeBackupIfNeeded(nullptr);
    settle();
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Dropbox backup failed");
    ASSERT_TRUE(d.pressAlertButton("OK"));
    EXPECT_EQ(storedNextDate(), "2026-12-13");

    cloud.failWith(0);
    DBBackupRestoreVC::takeBackupIfNeeded(nullptr);
    settle();
    EXPECT_EQ(storedNextDate(), "2026-12-20");
}

TEST_P(DBBackupRestoreVCTest, AListingAcrossPagesOffersEveryBackupByDateAndRestoresTheChosenOne) {
    storeBackups();
    // The backups were made without receipts, so restoring one must leave the photos on the device
    // untouched.
    ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::join(Utilities::theReceiptsDir(), "4.jpg"), "kept"));
    openScreen();
    chooseBackup("Dec 1, 2026 - Data");
    // Five entries at two to a page take three requests: one to list and two to continue.
    EXPECT_EQ(cloud.routes(), (std::vector<std::string>{"/files/list_folder", "/files/list_folder/continue",
                                                        "/files/list_folder/continue"}));
    // The service lists newest first, with a folder and a deleted entry in between; the screen
    // keeps only the backups and sorts them oldest first.
    EXPECT_EQ(screen().fileList(), (std::vector<std::string>{"2026-12-01.bv", "2026-12-05.bv", "2026-12-09.bv"}));
    EXPECT_EQ(busy, 0);
    ASSERT_TRUE(d.tap("Restore"));
    ASSERT_TRUE(d.pressAlertButton("Yes"));
    settle();
    EXPECT_EQ(busy, 0);
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Backup data has been restored");
    EXPECT_EQ(value("SELECT group_concat(name) FROM Payee;"), "Oldest");
    EXPECT_EQ(fnd::Files::list(Utilities::theReceiptsDir()), std::vector<std::string>{"4.jpg"});
}

TEST_F(DBBackupRestoreVCOnPhoneTest, ARestoreThatFailsLeavesTheLedgerAsItWasAndSaysSo) {
    struct Case {
        const char* name;
        // Spoils the stored backup or the service itself; path is where the chosen backup lies.
        std::function<void(CloudStandIn&, const std::string& path)> spoil;
    };
    const Case cases[] = {
        {"download cut short",
         [](CloudStandIn& c, const std::string& p) {
             const std::string whole = c.files()[p];
             // Half the size, rounded down to a multiple of 16: 1000 bytes would be cut to 496.
             c.put(p, whole.substr(0, whole.size() / 2 / 16 * 16));
         }},
        {"no archive inside", [](CloudStandIn& c, const std::string& p) { c.put(p, "not a container"); }},
        {"service failing", [](CloudStandIn& c, const std::string&) { c.failWith(503); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.failWith(0);
        // Also puts sound files back over the one the previous case spoiled.
        storeBackups();
        openScreen();
        chooseBackup("Dec 5, 2026 - Data");
        // Spoiled only after the listing was loaded and the row chosen, so it is the download that
        // fails and not the list.
        c.spoil(cloud, path("2026-12-05"));
        const auto before = testenv::ledgerFiles();
        ASSERT_TRUE(d.tap("Restore"));
        ASSERT_TRUE(d.pressAlertButton("Yes"));
        settle();
        EXPECT_EQ(busy, 0) << "the busy indicator ends";
        ASSERT_NE(d.alert(), nullptr) << "the failure is shown";
        EXPECT_NE(d.alert()->title(), "Backup data has been restored");
        // The alert must be closed here, or the next case could take it for its own.
        ASSERT_TRUE(d.pressAlertButton("OK"));
        EXPECT_EQ(value("SELECT group_concat(name) FROM Payee;"), "Current");
        const auto after = testenv::ledgerFiles();
        EXPECT_EQ(after.at("brivane.db"), before.at("brivane.db"));
        EXPECT_EQ(after.at("version.plist"), before.at("version.plist"));
        EXPECT_FALSE(Suicide::restartRequested());
    }
}

TEST_P(DBBackupRestoreVCTest, LinkingStartsWeeklyFromTodayAndUnlinkingForgetsTheSchedule) {
    svc::CloudStorage::setAccessTokenForTesting("");
    std::vector<std::string> opened;
    // Catches the sign-in address instead of opening a browser. The function refers to the local
    // list opened, so it is taken out again right after the tap.
    svc::MailHandler::setLauncher([&](const std::vector<std::string>& argv) {
        opened.push_back(argv.back());
        return true;
    });
    openScreen();
    ASSERT_TRUE(d.tap("Link Dropbox Account"));
    svc::MailHandler::setLauncher({});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind(cloud.baseUrl() + "/oauth2/authorize?", 0), 0u);
    EXPECT_NE(opened[0].find("client_id=k3y0f15letters0"), std::string::npos);
    // The first backup is due on the very day of linking, not a week later.
    EXPECT_EQ(storedNextDate(), "2026-12-13");

    // Reads to the end of the address, so state must be its last parameter.
    const std::string state = opened[0].substr(opened[0].find("state=") + 6);
    // An answer whose state the app did not hand out is refused and its token not taken over. The
    // next authorization gets a new state, and the answer carrying that one signs in.
    EXPECT_EQ(svc::CloudStorage::handleRedirectURL("tiramobv://localhost/cloudAuth?state=forged&access_token=x"),
              svc::CloudStorage::AuthResult::Error);
    EXPECT_FALSE(svc::CloudStorage::isLinked());
    ASSERT_TRUE(svc::CloudStorage::startAuthorization([&](const std::string& url) {
        opened.push_back(url);
        return true;
    }));
    const std::string fresh = opened.back().substr(opened.back().find("state=") + 6);
    EXPECT_NE(fresh, state);
    EXPECT_EQ(
        svc::CloudStorage::handleRedirectURL("tiramobv://localhost/cloudAuth?state=" + fresh + "&access_token=t0ken"),
        svc::CloudStorage::AuthResult::Success);
    EXPECT_TRUE(svc::CloudStorage::isLinked());

    if (kind() == ui::DeviceKind::Tablet) openScreen();  // the tablet closed the screen for the sign-in
    ASSERT_TRUE(d.tap("Unlink Dropbox Account"));
    ASSERT_TRUE(d.pressAlertButton("OK"));
    EXPECT_FALSE(svc::CloudStorage::isLinked());
    // The schedule goes with its file, so no old date is left for an account linked later.
    EXPECT_FALSE(fnd::Files::exists(fnd::Files::documentsPath("DropboxConfig.plist")));
    EXPECT_TRUE(d.exists("Link Dropbox Account"));
}

// Runs the TEST_P tests once for each kind of device; the tests on the OnPhone fixture are not
// multiplied.
INSTANTIATE_TEST_SUITE_P(EveryDevice, DBBackupRestoreVCTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
