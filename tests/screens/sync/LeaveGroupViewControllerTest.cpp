#include <stdlib.h>

#include <algorithm>

#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/ledger/sync/SyncStatus.h"
#include "Classes/screens/sync/LeaveGroupViewController.h"
#include "GroupScreenFixture.h"
#include "Platform/services/Reachability.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/TextMeasure.h"
#include "ledger/sync/SyncTestSupport.h"
#include "support/LoopbackSmtpSink.h"
#include "wire/SyncLimits.h"

namespace synctest {
namespace {

class LeaveGroupViewControllerTest : public GroupScreenFixture {
protected:
    std::shared_ptr<LeaveGroupViewController> openFamilySync() {
        auto nav = open("LeaveGroupViewController");
        return std::dynamic_pointer_cast<LeaveGroupViewController>(nav->topViewController());
    }
    bool rowIsGrey(const std::string& text) {
        auto label = d.find<ui::Label>(text);
        return label && label->textColor() == ui::Color::lightGray();
    }
    std::shared_ptr<ui::ActivityIndicatorView> indicator() {
        return d.find<ui::ActivityIndicatorView>("activityIndicator");
    }
    void expectInitialDataRows(bool primary);
};

using LeaveGroupViewControllerOnPhoneTest = testenv::OnPhone<LeaveGroupViewControllerTest>;

// On the primary the leave button deletes the group and only "Send Initial Data" acts; on a
// secondary it leaves, and only "Receive Initial Data" acts. Each asks first.
void LeaveGroupViewControllerTest::expectInitialDataRows(bool primary) {
    auto screen = openFamilySync();
    EXPECT_EQ(d.title(), "Family Sync");
    EXPECT_EQ(screen->isPrimary(), primary);
    EXPECT_EQ(d.text("leaveGroupButton"), primary ? "Delete Group" : "Leave Group");
    EXPECT_TRUE(d.exists("Family")) << "the group's name";
    const std::string active = primary ? "Send Initial Data" : "Receive Initial Data";
    const std::string inert = primary ? "Receive Initial Data" : "Send Initial Data";
    EXPECT_TRUE(rowIsGrey(inert));
    EXPECT_FALSE(rowIsGrey(active));

    ASSERT_TRUE(d.tap(inert));
    EXPECT_EQ(d.alert(), nullptr) << "the other kind of device's row does nothing";
    ASSERT_TRUE(d.tap(active));
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), primary ? "Send Initial Data?" : "Receive Initial Data from Primary Device?");
    ASSERT_TRUE(d.pressAlertButton("No"));
    EXPECT_TRUE(restartPrompts.empty());
    EXPECT_TRUE(ledgerAlerts.empty());
    ASSERT_TRUE(d.tap(active));
    ASSERT_TRUE(d.pressAlertButton("Yes"));
}

TEST_F(LeaveGroupViewControllerOnPhoneTest, ThePrimarySendsTheInitialData) {
    createFamily();
    ASSERT_EQ(Peer(*relay, "BBBBBBBB-0000-4000-8000-000000000002").join()["result"], fnd::Value("success"));
    expectInitialDataRows(true);
    EXPECT_EQ(restartPrompts,
              std::vector<std::string>{
                  "Initial data sent, and it can be received from the secondary device(s) in the next 60 seconds"});
}

TEST_F(LeaveGroupViewControllerOnPhoneTest, ASecondaryReceivesTheInitialData) {
    Peer primary(*relay, "AAAAAAAA-0000-4000-8000-000000000001");
    joinFamily(primary);
    expectInitialDataRows(false);
    ASSERT_EQ(ledgerAlerts.size(), 1u) << "the primary sent nothing yet: the service says so";
    EXPECT_EQ(ledgerAlerts[0].title, "No initial data");
}

TEST_F(LeaveGroupViewControllerOnPhoneTest, ALeaveTheServiceDidNotHearKeepsTheDeviceInTheGroup) {
    Peer primary(*relay, "AAAAAAAA-0000-4000-8000-000000000001");
    joinFamily(primary);
    openFamilySync();
    relay->stop();
    ASSERT_TRUE(d.tap("Leave Group"));
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Leave Group?");
    ASSERT_TRUE(d.pressAlertButton("Yes"));
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Couldn't leave group");
    EXPECT_EQ(d.alert()->message(), "No connection to the sync service");
    ASSERT_TRUE(d.pressAlertButton("OK"));
    EXPECT_TRUE(SyncServer::isInAGroup());
    EXPECT_EQ(depth(), 2u);

    relay->start();
    ASSERT_TRUE(d.tap("Leave Group"));
    ASSERT_TRUE(d.pressAlertButton("Yes"));
    EXPECT_FALSE(SyncServer::isInAGroup());
    EXPECT_EQ(depth(), 1u) << "the screen closed";
    const fnd::Value devices = relay->request("GET", "/sync/v1/group/Family/device?pwd=secret");
    ASSERT_TRUE(devices.isList());
    for (const auto& device : *devices.list())
        if (device.list()->at(0) == fnd::Value(kThisDevice)) {
            EXPECT_EQ(device.list()->at(2), fnd::Value("N")) << "the service counts it out";
        }
}

TEST_F(LeaveGroupViewControllerOnPhoneTest, SyncNowSpinsForTwoSecondsAndThenShowsTheNewLastSync) {
    createFamily();
    letTheStartUpSyncRun();
    exec("UPDATE SyncInfo SET lastSync = '2026-12-12 21:05:07';");
    openFamilySync();
    EXPECT_EQ(d.text("lastSyncCaption"), "Last Sync");
    EXPECT_EQ(d.text("lastSyncDate"), "December 12, 2026");
    EXPECT_EQ(d.text("lastSyncTime"), "09:05:07 PM");

    ASSERT_TRUE(d.tap("Sync Now"));
    EXPECT_TRUE(indicator()->isAnimating());
    d.advance(0.1);  // the poll: its download reply stamps the last sync
    DbSync::waitForSyncQueue();
    settle();
    const std::string stamped = value("SELECT lastSync FROM SyncInfo;");
    ASSERT_EQ(stamped.substr(0, 17), "2026-12-13 12:00:") << "the clock's time, within its first seconds";
    EXPECT_TRUE(indicator()->isAnimating());
    EXPECT_EQ(d.text("lastSyncTime"), "09:05:07 PM") << "the labels wait for the two seconds";
    d.advance(1.9);
    EXPECT_FALSE(indicator()->isAnimating());
    EXPECT_EQ(d.text("lastSyncDate"), "December 13, 2026");
    EXPECT_EQ(d.text("lastSyncTime"), "12:00:" + stamped.substr(17) + " PM");
}

TEST_F(LeaveGroupViewControllerOnPhoneTest, ASyncFailingForAMinuteIsShownWithWhyUntilItWorksAgain) {
    createFamily();
    openFamilySync();
    const auto failureLine = [this]() -> std::string {
        for (const auto& text : d.visibleTexts())
            if (text.rfind("Sync has been failing since", 0) == 0) return text;
        return "";
    };
    relay->stop();
    ASSERT_TRUE(d.tap("Sync Now"));
    d.advance(0.1);
    DbSync::waitForSyncQueue();
    settle();
    d.advance(2);
    EXPECT_EQ(failureLine(), "") << "a failure of a few seconds is no news";
    d.advance(60);
    DbSync::waitForSyncQueue();
    settle();
    EXPECT_EQ(failureLine(), "Sync has been failing since Dec 13, 12:00 PM: The sync service does not answer");

    relay->start();
    ASSERT_TRUE(d.tap("Sync Now"));
    d.advance(0.1);
    DbSync::waitForSyncQueue();
    settle();
    EXPECT_EQ(failureLine(), "");
    d.advance(2);
    EXPECT_EQ(d.text("lastSyncDate"), "December 13, 2026");
}

// The time moves on with every sync, not only after Sync Now, so that it is the home line's; a stop of
// sync by the relay is said in place of a failure, until a version check is answered.
TEST_F(LeaveGroupViewControllerOnPhoneTest, EverySyncMovesTheTimeAndAStopIsSaidUntilItIsOver) {
    createFamily();
    letTheStartUpSyncRun();
    exec("UPDATE SyncInfo SET lastSync = '2026-12-12 21:05:07';");
    openFamilySync();
    d.advance(4);
    DbSync::syncNow();  // the home screen's button
    d.advance(0.1);
    DbSync::waitForSyncQueue();
    settle();
    const std::string stamp = value("SELECT lastSync FROM SyncInfo;");
    ASSERT_EQ(stamp.substr(0, 17), "2026-12-13 12:00:") << "the clock's time";
    EXPECT_EQ(d.text("lastSyncDate"), "December 13, 2026");
    EXPECT_EQ(d.text("lastSyncTime"), "12:00:" + stamp.substr(17) + " PM");

    const std::string update =
        "This version of Brivane can no longer sync with your family. Update Brivane to version 1.2 or later to "
        "sync again.";
    DbSync::stopSyncChecks();  // as the relay's refusal stops them
    ASSERT_TRUE(SyncStatus::noteStopped({update, "1.2"}));
    SyncStatus::noteFailure(SyncStatus::Trouble::Refused, update);
    d.advance(60);
    EXPECT_TRUE(d.exists("Sync has stopped: " + update));
    for (const auto& text : d.visibleTexts()) EXPECT_EQ(text.rfind("Sync has been failing", 0), std::string::npos);
    SyncStatus::noteResumed();
    EXPECT_FALSE(d.exists("Sync has stopped: " + update));
}

// Received changes that could not be applied - one that breaks the rules every device keeps, one
// that this version does not know - are not only logged: the screen counts them, names the device
// the last came from, and advises an update for the one an update helps with.
TEST_F(LeaveGroupViewControllerOnPhoneTest, ReceivedChangesThatCouldNotBeAppliedAreShown) {
    createFamily();
    openFamilySync();
    run("INSERT INTO DeviceInfo (deviceId, deviceName) VALUES ('" + kRemote + "', 'Kitchen');");
    SyncOperation payee("AddPayee", kRemote, 3);
    payee.setText("payeeName", std::string("Bob\0s", 5));
    SyncOperation unknown("AddPiggyBank", kRemote, 4);
    receive({payee.dictionary(), unknown.dictionary()}, 1000);
    settle();
    const std::string told =
        "2 changes from your family could not be applied on this device; the last came from Kitchen. 1 of them "
        "is unknown to this version of Brivane: update Brivane on this device.";
    const auto texts = d.visibleTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), told), texts.end());
    // The line takes the room its four lines need, and the group's rows below it stay whole.
    auto top = d.find<ui::TableView>("topTable");
    ASSERT_NE(top, nullptr);
    const double header = top->delegate()->tableViewHeightForHeaderInSection(*top, 0);
    EXPECT_GE(header, 4 * ui::TextMeasure::lineHeight(ui::Font::system(13)));
    EXPECT_GE(top->frame().height, header + 3 * 40);
    EXPECT_GE(d.find("bottomTable")->frame().y, top->frame().y + top->frame().height);
    EXPECT_LE(d.find("leaveGroupButton")->frame().y + d.find("leaveGroupButton")->frame().height,
              d.find("bgTable")->frame().height);
}

// A change of this device's that the relay would never take (an earlier version queued it too
// large) is set aside when its turn comes, and the screen says so, whatever sync does next.
TEST_F(LeaveGroupViewControllerOnPhoneTest, AChangeThatCouldNotBeSentIsShown) {
    createFamily();
    openFamilySync();
    run(fnd::sql("INSERT INTO SyncUpdate (updateType, payload, uuid) VALUES ('Any', %@, 'OLD-UUID');",
                 std::string(wire::SyncLimits::kUploadBodyBytes, 'A')));
    ASSERT_TRUE(d.tap("Sync Now"));
    d.advance(0.1);
    DbSync::waitForSyncQueue();
    settle();
    const std::string told =
        "1 of your changes could not be sent to your family: the sync service refused it (1 change).";
    const auto texts = d.visibleTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), told), texts.end());
    EXPECT_EQ(number("SELECT count(*) FROM SyncUpdate;"), 0);
}

TEST_F(LeaveGroupViewControllerOnPhoneTest, TheGroupPasswordIsMailedToTheStoredAddressOnly) {
    testenv::LoopbackSmtpSink sink({true, "relay-user", "relay-pass"});
    const std::pair<const char*, std::string> settings[] = {
        {"BRIVANE_MAIL_RELAY_HOST", "127.0.0.1"},
        {"BRIVANE_MAIL_RELAY_TLS", "none"},
        {"BRIVANE_MAIL_RELAY_PORT", std::to_string(sink.port())},
        {"BRIVANE_MAIL_RELAY_ACCOUNT", "relay-user"},
        {"BRIVANE_MAIL_RELAY_PASSWORD", "relay-pass"},
        {"BRIVANE_MAIL_SENDER", "sync@brivane.example"},
    };
    for (const auto& [name, value] : settings) ::setenv(name, value.c_str(), 1);
    createFamily();
    exec("UPDATE SyncInfo SET passwordEmail = 'o''brien@example.org';");
    openFamilySync();
    const auto spinner = indicator();  // an alert hides it from the driver

    svc::Reachability::setStatusForTesting(svc::NetworkStatus::NotReachable);
    ASSERT_TRUE(d.tap("Email Group Password"));
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "No network access at the moment");
    ASSERT_TRUE(d.pressAlertButton("OK"));
    EXPECT_TRUE(sink.messages().empty());

    svc::Reachability::setStatusForTesting(svc::NetworkStatus::ReachableViaWiFiNetwork);
    ASSERT_TRUE(d.tap("Email Group Password"));
    EXPECT_TRUE(spinner->isAnimating());
    ASSERT_TRUE(RelayTest::pump([&] { return d.alert() != nullptr; }));
    EXPECT_EQ(d.alert()->title(), "Password Sent");
    EXPECT_EQ(d.alert()->message(), "Your group password has been sent to: o'brien@example.org");
    EXPECT_FALSE(spinner->isAnimating());
    ASSERT_TRUE(d.pressAlertButton("OK"));
    const auto messages = sink.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].recipients, std::vector<std::string>{"o'brien@example.org"});
    EXPECT_EQ(messages[0].authUser, "relay-user");
    EXPECT_NE(messages[0].data.find("Subject: Brivane Family Sync password"), std::string::npos);
    EXPECT_NE(messages[0].data.find("Your Brivane Family Sync password is: secret"), std::string::npos);

    ::unsetenv("BRIVANE_MAIL_RELAY_HOST");  // no relay set up
    ASSERT_TRUE(d.tap("Email Group Password"));
    ASSERT_TRUE(RelayTest::pump([&] { return d.alert() != nullptr; }));
    EXPECT_EQ(d.alert()->title(), "Could not mail password");
    for (const auto& [name, value] : settings) ::unsetenv(name);
}

TEST_P(LeaveGroupViewControllerTest, DeviceManagementOpensTheDeviceListAndInfoExplainsTheInitialData) {
    createFamily();
    openFamilySync();
    ASSERT_TRUE(d.tap("infoButton"));
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Help");
    ASSERT_TRUE(d.pressAlertButton("OK"));
    ASSERT_TRUE(d.tap("Device Management"));
    d.drain();
    EXPECT_EQ(d.title(), "Device List");
    EXPECT_EQ(depth(), 3u);
}

// Made primary from the device list above it, the screen beneath offers what a primary does.
TEST_F(LeaveGroupViewControllerOnPhoneTest, APrimaryMadeInTheDeviceListIsShownOnGoingBack) {
    Peer primary(*relay, "AAAAAAAA-0000-4000-8000-000000000001");
    joinFamily(primary);
    auto nav = open("LeaveGroupViewController");
    auto screen = std::dynamic_pointer_cast<LeaveGroupViewController>(nav->topViewController());
    ASSERT_FALSE(screen->isPrimary());
    settle();  // the device list the screen asks for on opening
    ASSERT_TRUE(d.tap("Device Management"));
    d.drain();
    ASSERT_TRUE(d.tap("Make this device Primary"));
    ASSERT_TRUE(d.pressAlertButton("Yes"));
    ASSERT_TRUE(d.pressAlertButton("OK"));
    nav->popViewController(false);
    d.drain();

    EXPECT_EQ(d.title(), "Family Sync");
    EXPECT_TRUE(screen->isPrimary());
    EXPECT_EQ(d.text("leaveGroupButton"), "Delete Group");
    EXPECT_FALSE(rowIsGrey("Send Initial Data"));
    EXPECT_TRUE(rowIsGrey("Receive Initial Data"));
}

// Another device of the group made itself the primary, which takes this device, the former primary,
// out of the group. This device learns so at its next poll (its download is refused, and the device
// list it then asks for no longer has it) or at its next start (the version check is refused, and an
// alert says why): it leaves the group, and its Family Sync screen with the device list above it
// closes, so nothing offers to delete a group it no longer leads; the settings beneath offer joining.
class FormerPrimaryTest : public LeaveGroupViewControllerOnPhoneTest {
protected:
    void SetUp() override {
        LeaveGroupViewControllerOnPhoneTest::SetUp();
        createFamily();
        d.advance(1);  // the version check of the start, and the first poll
        settle();
        ASSERT_EQ(Peer(*relay, "PEER-BBB-2").join("Phone")["result"], fnd::Value("success"));
        openFamilySync();
        settle();
        ASSERT_EQ(d.text("leaveGroupButton"), "Delete Group");
        ASSERT_TRUE(d.tap("Device Management"));
        d.drain();
        ASSERT_EQ(depth(), 3u);
        ASSERT_EQ(relay->request("GET", "/sync/v1/group/Family/primary?pwd=secret&deviceId=PEER-BBB-2")["result"],
                  fnd::Value("success"));
    }
    void expectOutOfTheGroupWithItsScreensClosed() {
        EXPECT_FALSE(SyncServer::isInAGroup());
        EXPECT_EQ(depth(), 1u) << "the group screens closed";
        EXPECT_FALSE(d.exists("Delete Group"));
        const fnd::Value devices = relay->request("GET", "/sync/v1/group/Family/device?pwd=secret");
        ASSERT_TRUE(devices.isList());
        for (const auto& device : *devices.list())
            EXPECT_EQ(device.list()->at(3), fnd::Value(device.list()->at(0) == fnd::Value("PEER-BBB-2") ? "Y" : "N"));
    }
};

TEST_F(FormerPrimaryTest, ItsGroupScreensCloseAtItsNextPoll) {
    DbSync::syncNow();
    d.advance(0.1);
    settle();
    expectOutOfTheGroupWithItsScreensClosed();
    EXPECT_TRUE(ledgerAlerts.empty());
}

TEST_F(FormerPrimaryTest, ItsGroupScreensCloseAtItsNextStart) {
    DbSync::stopSyncChecks();  // the page hidden and shown again
    DbSync::startSyncChecks();
    d.advance(1);
    settle();
    expectOutOfTheGroupWithItsScreensClosed();
    ASSERT_EQ(ledgerAlerts.size(), 1u);
    EXPECT_EQ(ledgerAlerts[0].title, "Family sync cannot continue");
    EXPECT_EQ(ledgerAlerts[0].message, "Device not in the group");
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, LeaveGroupViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
}  // namespace synctest
