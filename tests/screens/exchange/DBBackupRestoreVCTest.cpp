#include <curl/curl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/screens/app/Suicide.h"
#include "Classes/screens/exchange/DBBackupRestoreVC.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Config.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/PropertyList.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/services/CloudStorage.h"
#include "Platform/services/MailHandler.h"
#include "Platform/ui/NavigationController.h"
#include "ledger/exchange/ExchangeTestSupport.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScreenFixture.h"

namespace {

using json = nlohmann::json;
using Reply = testenv::LoopbackHttpServer::Reply;

std::string unescaped(const std::string& text) {
    char* out = curl_unescape(text.c_str(), static_cast<int>(text.size()));
    std::string s = out;
    curl_free(out);
    return s;
}

// The service's list, download and upload calls over files kept in memory. Listings come in pages
// of two entries, newest first, with a folder and a deleted entry among them.
class CloudStandIn {
public:
    std::map<std::string, std::string> files() {
        std::lock_guard lock(mutex_);
        return files_;
    }
    void put(const std::string& path, const std::string& bytes) {
        std::lock_guard lock(mutex_);
        files_[path] = bytes;
    }
    void failWith(int status) {
        std::lock_guard lock(mutex_);
        failure_ = status;
    }
    std::vector<std::string> routes() const {
        std::vector<std::string> out;
        for (const auto& r : server_.requests()) out.push_back(r.target.substr(0, r.target.find('?')));
        return out;
    }
    std::vector<json> uploadArguments() const {
        std::vector<json> out;
        for (const auto& r : server_.requests())
            if (r.target.rfind("/files/upload?", 0) == 0) out.push_back(argument(r.target));
        return out;
    }
    std::string baseUrl() const { return server_.baseUrl(); }

private:
    static json argument(const std::string& target) {
        return json::parse(unescaped(target.substr(target.find("?arg=") + 5)));
    }

    Reply answer(const testenv::LoopbackHttpServer::Request& r) {
        std::lock_guard lock(mutex_);
        if (failure_) return Reply{failure_, "{\"error_summary\": \"insufficient_space\"}"};
        const std::string route = r.target.substr(0, r.target.find('?'));
        if (route == "/files/upload") {
            files_[argument(r.target)["path"].get<std::string>()] = r.body;
            return testenv::LoopbackHttpServer::json("{\"name\": \"uploaded\"}");
        }
        if (route == "/files/download") {
            const auto it = files_.find(argument(r.target)["path"].get<std::string>());
            return it == files_.end() ? Reply{409, "{\"error_summary\": \"path/not_found/\"}"}
                                      : Reply{200, it->second, "application/octet-stream"};
        }
        const json request = json::parse(r.body);
        std::size_t offset = 0;
        if (route == "/files/list_folder") {
            listed_ = {{{".tag", "folder"}, {"name", "old"}}, {{".tag", "deleted"}, {"name", "gone.bv"}}};
            const std::string folder = request["path"].get<std::string>() + "/";
            for (auto it = files_.rbegin(); it != files_.rend(); ++it)
                if (it->first.rfind(folder, 0) == 0)
                    listed_.push_back({{".tag", "file"}, {"name", it->first.substr(folder.size())}});
        } else {
            offset = std::stoul(request["cursor"].get<std::string>());
        }
        json page = {{"entries", json::array()},
                     {"cursor", std::to_string(offset + 2)},
                     {"has_more", offset + 2 < listed_.size()}};
        for (std::size_t i = offset; i < std::min(offset + 2, listed_.size()); ++i)
            page["entries"].push_back(listed_[i]);
        return testenv::LoopbackHttpServer::json(page.dump());
    }

    std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::vector<json> listed_;
    int failure_ = 0;
    testenv::LoopbackHttpServer server_{[this](const auto& r) { return answer(r); }};
};

class DBBackupRestoreVCTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        const std::string file = fnd::Files::join(fnd::Files::tempDir(), "cloud.conf");
        ASSERT_TRUE(fnd::Files::writeAtomically(
            file, "CLOUD_APP_KEY = k3y0f15letters0\nCLOUD_API_URL = " + cloud.baseUrl() + "\n"));
        fnd::Config::setFile(file);
        svc::CloudStorage::setAccessTokenForTesting("t0ken");
        LedgerHooks::Hooks hooks;
        hooks.showBusyIndicator = [this](const std::string&, ui::View&) { ++busy; };
        hooks.hideBusyIndicator = [this] { busy = 0; };
        LedgerHooks::install(hooks);
        Suicide::setTerminator([] {});
    }
    void TearDown() override {
        svc::CloudStorage::waitForRequestsForTesting();
        svc::CloudStorage::setAccessTokenForTesting("");
        LedgerHooks::reset();
        Suicide::resetForTesting();
        fnd::Config::setFile(fnd::Files::join(fnd::Files::tempDir(), "no-such.conf"));
        ScreenFixture::TearDown();
    }

    // Until every request has been answered and its answer handled.
    static void settle() {
        for (int i = 0; i < 100; ++i) {
            svc::CloudStorage::waitForRequestsForTesting();
            if (fnd::RunLoop::main().runUntilIdle() == 0) return;
        }
    }
    static void setDay(int year, int month, int day) { fnd::Clock::setManual(testenv::localTime(year, month, day, 9)); }
    static std::string path(const std::string& day) { return DBBackupRestoreVC::backupFolder() + "/" + day + ".bv"; }
    static std::optional<std::string> storedNextDate() {
        const auto plist = fnd::PropertyList::read(fnd::Files::documentsPath("DropboxConfig.plist"));
        if (!plist || !(*plist)["NextBackupDate"].isString()) return std::nullopt;
        return (*plist)["NextBackupDate"].asString();
    }
    static void schedule(int frequency, std::optional<std::string> next) {
        DBBackupRestoreVC::setBackupFrequency(frequency);
        DBBackupRestoreVC::setNextBackupDate(std::move(next));
        DBBackupRestoreVC::writeConfigFile();
    }
    void openScreen() {
        nav = ui::NavigationController::withRoot(ScreenCatalogue::open("DBBackupRestoreVC"));
        show(nav);
    }
    DBBackupRestoreVC& screen() { return dynamic_cast<DBBackupRestoreVC&>(*nav->viewControllers().front()); }
    // Backups of three days, the oldest holding the payee "Oldest".
    void storeBackups() {
        for (const char* day : {"2026-12-01", "2026-12-05", "2026-12-09"}) {
            exec(std::string("DELETE FROM Payee; INSERT INTO Payee (name) VALUES ('") +
                 (std::string(day) == "2026-12-01" ? "Oldest" : day) + "');");
            const auto container = BackupContainer::make(BackupContainer::Receipts::Excluded);
            ASSERT_TRUE(container);
            cloud.put(path(day), std::string(container->begin(), container->end()));
        }
        exec("DELETE FROM Payee; INSERT INTO Payee (name) VALUES ('Current');");
    }
    void chooseBackup(const std::string& shown) {
        ASSERT_TRUE(d.tap("Select Backup File"));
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
    EXPECT_EQ(storedNextDate(), "2026-12-21");

    svc::CloudStorage::setAccessTokenForTesting("");
    setDay(2026, 12, 22);
    DBBackupRestoreVC::takeBackupIfNeeded(nullptr);
    settle();
    EXPECT_EQ(cloud.files().size(), 2u) << "without a signed-in client nothing is uploaded";
}

TEST_F(DBBackupRestoreVCOnPhoneTest, AFailedUploadIsToldAndKeepsTheScheduleForTheNextTry) {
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
    ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::join(Utilities::theReceiptsDir(), "4.jpg"), "kept"));
    openScreen();
    chooseBackup("Dec 1, 2026 - Data");
    EXPECT_EQ(cloud.routes(), (std::vector<std::string>{"/files/list_folder", "/files/list_folder/continue",
                                                        "/files/list_folder/continue"}));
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
        std::function<void(CloudStandIn&, const std::string& path)> spoil;
    };
    const Case cases[] = {
        {"download cut short",
         [](CloudStandIn& c, const std::string& p) {
             const std::string whole = c.files()[p];
             c.put(p, whole.substr(0, whole.size() / 2 / 16 * 16));
         }},
        {"no archive inside", [](CloudStandIn& c, const std::string& p) { c.put(p, "not a container"); }},
        {"service failing", [](CloudStandIn& c, const std::string&) { c.failWith(503); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.failWith(0);
        storeBackups();
        openScreen();
        chooseBackup("Dec 5, 2026 - Data");
        c.spoil(cloud, path("2026-12-05"));
        const auto before = testenv::ledgerFiles();
        ASSERT_TRUE(d.tap("Restore"));
        ASSERT_TRUE(d.pressAlertButton("Yes"));
        settle();
        EXPECT_EQ(busy, 0) << "the busy indicator ends";
        ASSERT_NE(d.alert(), nullptr) << "the failure is shown";
        EXPECT_NE(d.alert()->title(), "Backup data has been restored");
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
    EXPECT_EQ(storedNextDate(), "2026-12-13");

    const std::string state = opened[0].substr(opened[0].find("state=") + 6);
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
    EXPECT_FALSE(fnd::Files::exists(fnd::Files::documentsPath("DropboxConfig.plist")));
    EXPECT_TRUE(d.exists("Link Dropbox Account"));
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, DBBackupRestoreVCTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
