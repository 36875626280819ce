#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <ostream>
#include <string>
#include <vector>

#include "Classes/ledger/core/UnopenedLedger.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/screens/app/Suicide.h"
#include "Classes/screens/exchange/DBBackupRestoreVC.h"
#include "Classes/screens/exchange/URLCommands.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/NavigationController.h"
#include "ledger/exchange/ExchangeTestSupport.h"
#include "screens/exchange/CloudStandIn.h"
#include "support/AppDelegateTestSupport.h"

namespace {

// The name the ledger is kept under on the test clock's day.
constexpr const char* kKept = "brivane-unopened-2026-12-13.db";

enum class Way { Link, Document, BackupList, WiFi, InitialData };
enum class End { Restored, Failed };

struct Restore {
    const char* name;
    Way way;
    End end;
};
void PrintTo(const Restore& restore, std::ostream* out) { *out << restore.name; }

// A ledger made by a newer version of the app, which it refuses, and a backup of the app's own
// ledger; the restore comes one way and either replaces the ledger or fails after it was kept
// (the version file cannot be replaced: a folder stands in its place).
class RestoreOverAnUnopenedLedgerTest : public testenv::AppDelegateTest, public ::testing::WithParamInterface<Restore> {
protected:
    void SetUp() override {
        AppDelegateTest::SetUp();
        exec("INSERT INTO Payee (name) VALUES ('From the backup');");
        const auto container = BackupContainer::make(BackupContainer::Receipts::Excluded);
        ASSERT_TRUE(container);
        backup = std::string(container->begin(), container->end());
        makeTheLedgerNewer();
        launch(ui::DeviceKind::Phone);
        d.advance(2);
        while (d.alert() && d.alert()->title() == "Couldn't open the ledger") ASSERT_TRUE(d.pressAlertButton("OK"));
        ASSERT_EQ(d.title(), "Couldn't open the ledger");
        Suicide::setTerminator([] {});
        URLCommands::resetForTesting();
        if (GetParam().end == End::Failed) blockTheVersionFile();
    }
    void TearDown() override {
        Utilities::stopHTTPServer();
        fnd::NotificationCenter::defaultCenter().reset();
        testenv::CloudStandIn::disconnect();
        URLCommands::resetForTesting();
        AppDelegateTest::TearDown();
    }

    static void makeTheLedgerNewer() {
        Utilities::detachDataBase();
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open(fnd::Files::documentsPath("brivane.db").c_str(), &handle), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(handle, "PRAGMA user_version = 99;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(handle);
        ASSERT_TRUE(UnopenedLedger::isUnopened());
    }
    static void blockTheVersionFile() {
        const std::string version = fnd::Files::documentsPath("version.plist");
        ASSERT_TRUE(fnd::Files::remove(version));
        ASSERT_TRUE(fnd::Files::createDirectory(fnd::Files::join(version, "in the way")));
    }

    // The message of the alert shown now, if any.
    std::vector<std::string> alertShown() {
        if (!d.alert()) return {};
        return {d.alert()->title() + ": " + d.alert()->message()};
    }

    // Each way answers what the person reads when the restore has ended.
    std::vector<std::string> restore(Way way) {
        switch (way) {
            case Way::Link:
                return openAndConfirm(
                    "tiramobv://localhost/restoreDatabase?" +
                    fnd::Base64::encode(fnd::Data(backup.begin(), backup.end()), fnd::Base64::Alphabet::UrlSafe));
            case Way::Document: {
                const std::string inbox = fnd::Files::documentsPath("Inbox");
                fnd::Files::createDirectory(inbox);
                EXPECT_TRUE(fnd::Files::writeAtomically(fnd::Files::join(inbox, "Brivane.bv"), backup));
                return openAndConfirm("file://" + fnd::Files::join(inbox, "Brivane.bv"));
            }
            case Way::BackupList:
                return restoreFromTheBackupList();
            case Way::WiFi:
                return restoreOverWiFi();
            case Way::InitialData:
                return receiveAsInitialData();
        }
        return {};
    }
    std::vector<std::string> openAndConfirm(const std::string& url) {
        EXPECT_TRUE(app().handleOpenURL(url));
        EXPECT_TRUE(d.pressAlertButton("Yes"));
        return alertShown();
    }
    std::vector<std::string> restoreFromTheBackupList() {
        cloud.connect();
        cloud.put(DBBackupRestoreVC::backupFolder() + "/2026-12-05.bv", backup);
        window().setRootViewController(ui::NavigationController::withRoot(ScreenCatalogue::open("DBBackupRestoreVC")));
        EXPECT_TRUE(d.tap("Select Backup File"));
        testenv::CloudStandIn::settle();
        EXPECT_TRUE(d.selectRow("Dec 5, 2026 - Data"));
        EXPECT_TRUE(d.tap("Restore"));
        EXPECT_TRUE(d.pressAlertButton("Yes"));
        testenv::CloudStandIn::settle();
        return alertShown();
    }
    // From the screen that says the ledger cannot be opened, as a person would.
    std::vector<std::string> restoreOverWiFi() {
        EXPECT_TRUE(d.tap("Backup/Restore"));
        d.drain();
        EXPECT_TRUE(d.tap("Restore App Data"));
        EXPECT_EQ(testenv::wifiUpload("Brivane.data", backup).status, 200);
        EXPECT_TRUE(d.pressAlertButton("Restore"));
        // The restart prompt over the screen, if it came, then the screen's message under it.
        auto seen = alertShown();
        if (d.alert()) {
            EXPECT_TRUE(d.pressAlertButton("OK"));
        }
        seen.push_back(d.text("backupRestoreMessage"));
        return seen;
    }
    std::vector<std::string> receiveAsInitialData() {
        testenv::receiveAsInitialData(fnd::Data(backup.begin(), backup.end()));
        return alertShown();
    }

    std::string backup;
    testenv::CloudStandIn cloud;
};

// The ledger the app could not open is kept before the restore replaces it, and stays kept when the
// restore then fails: either way the person reads where it is.
TEST_P(RestoreOverAnUnopenedLedgerTest, WhatThePersonReadsNamesTheFileItIsKeptIn) {
    const std::vector<std::string> seen = restore(GetParam().way);
    ASSERT_FALSE(seen.empty()) << "the restore says nothing";
    for (const std::string& text : seen) {
        EXPECT_NE(text.find(std::string("kept in the Documents folder as ") + kKept), std::string::npos) << text;
    }
    EXPECT_TRUE(fnd::Files::exists(fnd::Files::documentsPath(kKept)));
    if (GetParam().end == End::Restored) {
        EXPECT_EQ(value("SELECT group_concat(name) FROM Payee;"), "From the backup");
    } else {
        EXPECT_TRUE(UnopenedLedger::isUnopened()) << "the ledger in place is still the one that could not be opened";
    }
}

const Restore kRestores[] = {
    {"LinkRestored", Way::Link, End::Restored},
    {"LinkFailed", Way::Link, End::Failed},
    {"DocumentRestored", Way::Document, End::Restored},
    {"DocumentFailed", Way::Document, End::Failed},
    {"BackupListRestored", Way::BackupList, End::Restored},
    {"BackupListFailed", Way::BackupList, End::Failed},
    {"WiFiRestored", Way::WiFi, End::Restored},
    {"WiFiFailed", Way::WiFi, End::Failed},
    {"InitialDataRestored", Way::InitialData, End::Restored},
    {"InitialDataFailed", Way::InitialData, End::Failed},
};

INSTANTIATE_TEST_SUITE_P(EveryWay, RestoreOverAnUnopenedLedgerTest, ::testing::ValuesIn(kRestores),
                         [](const ::testing::TestParamInfo<Restore>& way) { return std::string(way.param.name); });

}  // namespace
