// The sync cycle of DbSync against a running brivane-sync: this process is one device of the
// group, the others are played with plain requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "Classes/ledger/core/RowCapture.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/ledger/exchange/LedgerRestore.h"
#include "Classes/ledger/sync/BusyRetry.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/GroupMembership.h"
#include "Classes/ledger/sync/GroupRelay.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/ledger/sync/SyncStatus.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "LiveRelay.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Compression.h"
#include "Platform/foundation/DateFormatter.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/services/ChangeSignal.h"
#include "Platform/services/Reachability.h"
#include "Platform/services/SystemSound.h"
#include "support/IncompressibleText.h"
#include "support/LoopbackHttpServer.h"
#include "wire/SyncLimits.h"

namespace {

using namespace synctest;
using testenv::incompressibleText;
using testenv::LoopbackHttpServer;

void advance(double seconds) { fnd::RunLoop::main().advance(seconds); }

// The payee names of operations as the service lists them.
std::vector<std::string> payeeNames(const fnd::ValueList& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back((*SyncOperation::decode(*(*e.list())[1].string()))["payeeName"].asString());
    return names;
}

class DbSyncCycleTest : public RelayTest {
protected:
    void SetUp() override {
        RelayTest::SetUp();
        primary = std::make_unique<Peer>(*relay, "AAAAAAAA-0000-4000-8000-000000000001");
        // A busy relay's waits as they are named, lengthened by nothing.
        BusyRetry::setJitterSource([] { return 0.0; });
    }
    void TearDown() override {
        BusyRetry::setJitterSource({});
        RelayTest::TearDown();
    }
    // This device in the group, polling.
    void inTheGroup() {
        joinFamily(*primary);
        startPolling();
    }
    void upload(const std::string& name, int deviceKey = 0) {
        static int key = 100;
        ASSERT_EQ(primary->upload(addPayeeOperation(primary->id, deviceKey ? deviceKey : ++key, name))["result"],
                  fnd::Value("success"));
    }
    // The next poll, when its timer falls due.
    static void poll() { advance(pollIn()); }
    // Moves the clock on by steps of `step` seconds, each request answered in the step it is sent
    // in; `each` runs at the start of every step with the seconds gone by.
    static void stepThrough(double seconds, const std::function<void(double)>& each = {}, double step = 0.1) {
        const long steps = std::lround(seconds / step);
        for (long i = 0; i < steps; ++i) {
            if (each) each(static_cast<double>(i) * step);
            advance(step);
            settle();
        }
    }

    std::unique_ptr<Peer> primary;
};

TEST_F(DbSyncCycleTest, AStartChecksTheVersionThenPollsOnTheBaseInterval) {
    CuttingProxy proxy(*relay);
    useSyncUrl(proxy.baseUrl());
    joinFamily(*primary);
    PayeeSync::addPayee("Waiting", "", "", "", "");
    EXPECT_TRUE(DbSync::isRunning());
    EXPECT_EQ(pollIn(), -1) << "no poll before the version check";
    advance(0.9);
    settle();
    EXPECT_EQ(pollIn(), -1);

    startPolling(0.1 + 1e-6);
    EXPECT_NEAR(pollIn(), 15, 1e-3);
    const auto sent = proxy.requests();
    const std::vector<std::string> afterTheCheck(sent.end() - 4, sent.end());
    EXPECT_EQ(afterTheCheck,
              (std::vector<std::string>{"PUT /sync/v1/group/Family/version", "GET /sync/v1/group/Family/device",
                                        "POST /sync/v1/group/Family/update", "GET /sync/v1/group/Family/update"}));
    EXPECT_EQ(value("SELECT isPrimary FROM DeviceInfo WHERE deviceId = 'AAAAAAAA-0000-4000-8000-000000000001';"), "Y");
    EXPECT_EQ(value(fnd::sql("SELECT deviceName FROM DeviceInfo WHERE deviceId = %@;", thisDevice())), "This tablet");

    DbSync::startSyncChecks();  // already running: no second version check
    advance(1.0);
    settle();
    EXPECT_EQ(proxy.requests().size(), sent.size());
}

TEST_F(DbSyncCycleTest, AVersionCheckWithoutAReplyIsAskedAgainAtTheNextPollWithoutARing) {
    joinFamily(*primary);
    PayeeSync::addPayee("Mine, waiting", "", "", "", "");
    relay->stop();
    advance(1.0);  // the version check after the start finds nobody
    ASSERT_TRUE(pump([] { return pollIn() > 0; })) << "the next poll is armed";
    poll();  // asks again, and finds nobody again
    ASSERT_TRUE(pump([] { return pollIn() > 0; })) << "and the one after it";
    EXPECT_EQ(outboxSize(), 1) << "nothing goes up before a check is answered";

    relay->start();
    upload("After the silence");
    poll();  // the check answered, then the upload and the download: no other device has to ring
    ASSERT_TRUE(pump([] { return payees("After the silence") == 1 && outboxSize() == 0; }));
    EXPECT_TRUE(alerts.empty());
}

TEST_F(DbSyncCycleTest, NothingStartsOutsideAGroupOrWithoutTheIdentifierFile) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"no group", [] {}},
        {"no Device.uuid",
         [] {
             joinGroup();
             fnd::Files::remove(fnd::Files::documentsPath("Device.uuid"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        DbSync::startSyncChecks();
        EXPECT_FALSE(DbSync::isRunning());
        advance(1.0);
        settle();
        EXPECT_EQ(pollIn(), -1);
    }
}

class ServiceIntervalsTest : public DbSyncCycleTest {
protected:
    std::vector<std::string> relayOptions() const override {
        return {"--base-interval", "20", "--extended-interval", "600"};
    }
};

TEST_F(ServiceIntervalsTest, TheShortIntervalHoldsForThe300SecondsOfEachActivePeriod) {
    inTheGroup();
    EXPECT_NEAR(pollIn(), 20, 1e-3);
    for (int polled = 20; polled <= 300; polled += 20) {
        poll();
        EXPECT_NEAR(pollIn(), 20, 1e-3) << polled << " seconds into the period";
    }
    poll();  // 320 seconds in
    EXPECT_NEAR(pollIn(), 600, 1e-3);
    poll();
    EXPECT_NEAR(pollIn(), 600, 1e-3);

    DbSync::syncNow();
    EXPECT_NEAR(pollIn(), 0.1, 1e-3);
    poll();
    EXPECT_NEAR(pollIn(), 20, 1e-3) << "a new active period";
    settle();
}

TEST_F(DbSyncCycleTest, ChangesGoUpOneAfterAnotherAndAnUploadOnlyPollDownloadsNothing) {
    inTheGroup();
    for (const char* name : {"Ann", "Bea", "Cid"}) PayeeSync::addPayee(name, "", "", "", "");
    upload("From the peer");
    ASSERT_EQ(outboxSize(), 3);

    DbSync::fireUpdates();
    ASSERT_TRUE(pump([] { return outboxSize() == 0; }));
    EXPECT_EQ(payeeNames(primary->download()), (std::vector<std::string>{"Ann", "Bea", "Cid"}));
    pumpFor(0.3);  // the rings of this device's uploads come back
    EXPECT_EQ(payees("From the peer"), 0) << "uploads only";
    EXPECT_GT(pollIn(), 1) << "the device's own rings start no poll";

    poll();
    ASSERT_TRUE(pump([] { return payees("From the peer") == 1; }));
}

// A family where only this device writes: each change the relay numbers right after what this device
// holds keeps nothing once its reply comes, however long the others stay quiet; the row capture stays
// for the person's next write until received changes are applied.
TEST_F(DbSyncCycleTest, AChangeTheRelayNumbersRightAfterWhatThisDeviceHoldsKeepsNothing) {
    inTheGroup();
    int cid = 0;
    for (const char* name : {"Ann", "Bea", "Cid"}) cid = PayeeSync::addPayee(name, "", "", "", "");
    ASSERT_TRUE(PayeeSync::updatePayee(Payee{cid, "Cid", "", "", "", ""}, "Cid's shop", "", "", "", ""));
    DbSync::fireUpdates();
    ASSERT_TRUE(pump([] { return outboxSize() == 0; }));
    settle();
    EXPECT_EQ(stored(), 4);
    for (const char* table : {"SyncOwnSent", "SyncOwnChange", "SyncOwnUndo"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(number(std::string("SELECT count(*) FROM ") + table + ";"), 0);
    }
    EXPECT_TRUE(RowCapture::isArmed()) << "a write may follow at once";
    advance(2);
    EXPECT_TRUE(RowCapture::isArmed()) << "for the person's next write";
    poll();
    settle();
    EXPECT_TRUE(RowCapture::isArmed()) << "after a poll that brought nothing";
    upload("From the peer");
    poll();
    ASSERT_TRUE(pump([] { return payees("From the peer") == 1; }));
    EXPECT_FALSE(RowCapture::isArmed()) << "received changes are applied without it";
}

TEST_F(DbSyncCycleTest, ADownloadIsAppliedAcknowledgedAndAnnounced) {
    inTheGroup();
    upload("Ann");
    upload("Bea");
    poll();
    ASSERT_TRUE(pump([&] { return stored() == 2 && relay->acknowledged(thisDevice()) == 2; }));
    EXPECT_EQ(payees("Ann") + payees("Bea"), 2);
    EXPECT_EQ(svc::SystemSound::playCount(svc::SystemSound::kVibrate), 1);
    EXPECT_EQ(refreshed, std::vector<int>{0}) << "the whole home screen";

    run("UPDATE SyncInfo SET lastSync = NULL;");
    poll();  // nothing new: only the time of the reply is kept
    settle();
    EXPECT_NE(value("SELECT lastSync FROM SyncInfo;"), "");
    EXPECT_EQ(svc::SystemSound::playCount(svc::SystemSound::kVibrate), 1);
}

TEST_F(DbSyncCycleTest, ABacklogIsFetchedBatchAfterBatchWithoutWaitingForTheTimer) {
    inTheGroup();
    for (int i = 0; i < 120; ++i) upload("Backlog " + std::to_string(i));
    poll();
    ASSERT_TRUE(pump([] { return stored() == 120; }));  // a reply holds 100 at most
    EXPECT_EQ(number("SELECT count(*) FROM Payee WHERE name LIKE 'Backlog %';"), 120);
    EXPECT_EQ(svc::SystemSound::playCount(svc::SystemSound::kVibrate), 0) << "batches of 10 or more poll on instead";
    ASSERT_FALSE(refreshed.empty()) << "the home screen shows what the backlog brought";
    EXPECT_EQ(refreshed.back(), 0) << "the whole home screen";
}

// A long run of uploads does not hold back what the family sends: a poll asked for during the run
// downloads between two uploads, when none is in doubt, and the run goes on after it.
// Over a slow line (BRIVANE_DRAIN_CHANGES and BRIVANE_DRAIN_LINE_MS for a longer run by hand, which
// prints how long the family's change waited beside the run).
TEST_F(DbSyncCycleTest, AnotherMembersChangeArrivesWhileALongRunOfUploadsGoesUp) {
    const char* changes = std::getenv("BRIVANE_DRAIN_CHANGES");
    const char* lineMs = std::getenv("BRIVANE_DRAIN_LINE_MS");
    const int kMine = changes ? std::atoi(changes) : 150;
    const double hang = 600;
    CuttingProxy proxy(*relay);
    proxy.slowLine((lineMs ? std::atof(lineMs) : 2) / 1000);
    useSyncUrl(proxy.baseUrl());
    inTheGroup();
    for (int i = 0; i < kMine; ++i) PayeeSync::addPayee("Mine " + std::to_string(i), "", "", "", "");
    const auto start = std::chrono::steady_clock::now();
    DbSync::fireUpdates();
    ASSERT_TRUE(pump([&] { return outboxSize() < kMine - 5; }, hang));

    upload("Theirs");
    const auto written = std::chrono::steady_clock::now();
    ASSERT_EQ(primary->ring()["result"], fnd::Value("success"));
    ASSERT_TRUE(pump([] { return pollIn() > 0 && pollIn() <= 0.1 + 1e-3; }, hang));
    advance(0.1);
    ASSERT_TRUE(pump([] { return payees("Theirs") == 1 || outboxSize() == 0; }, hang));
    const auto arrived = std::chrono::steady_clock::now();
    EXPECT_EQ(payees("Theirs"), 1);
    EXPECT_GT(outboxSize(), 0) << "the family's change waited for the whole run";

    ASSERT_TRUE(pump([] { return outboxSize() == 0; }, hang));
    const auto drained = std::chrono::steady_clock::now();
    if (changes || lineMs) {
        using Seconds = std::chrono::duration<double>;
        std::printf("%d changes: the family's change waited %.2f s; the run took %.2f s\n", kMine,
                    Seconds(arrived - written).count(), Seconds(drained - start).count());
    }
    settle();
    std::vector<std::string> expected;
    for (int i = 0; i < kMine; ++i) expected.push_back("Mine " + std::to_string(i));
    std::vector<std::string> names;
    for (fnd::ValueList page = primary->download(); !page.empty();) {
        const auto more = payeeNames(page);
        names.insert(names.end(), more.begin(), more.end());
        page = primary->download(static_cast<int>((*page.back().list())[0].asInt()));
    }
    EXPECT_EQ(names, expected) << "each change up once, in its order";
}

TEST_F(DbSyncCycleTest, ARingByAnotherDeviceStartsAPollATenthOfASecondLater) {
    inTheGroup();
    upload("Rung");
    ASSERT_EQ(primary->ring()["result"], fnd::Value("success"));
    ASSERT_TRUE(pump([] { return pollIn() > 0 && pollIn() <= 0.1 + 1e-3; }));
    EXPECT_EQ(payees("Rung"), 0);
    advance(0.1);
    ASSERT_TRUE(pump([] { return payees("Rung") == 1; }));
}

// ---- Leaving the group ----

TEST_F(DbSyncCycleTest, ADeviceRemovedFromTheGroupLeavesItOnItsNextVersionCheck) {
    joinFamily(*primary);
    PayeeSync::addPayee("Pending", "", "", "", "");
    ASSERT_EQ(primary->remove(thisDevice())["result"], fnd::Value("success"));
    advance(1.0);
    ASSERT_TRUE(pump([] { return !SyncServer::isInAGroup(); }));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Family sync cannot continue");
    EXPECT_EQ(alerts[0].message, "Device not in the group");
    EXPECT_FALSE(DbSync::isRunning());
    EXPECT_EQ(outboxSize(), 0) << "pending changes are dropped";
    EXPECT_EQ(refreshed.back(), 7);
    EXPECT_EQ(value("SELECT groupName FROM SyncInfo;"), "Family") << "the group's name stays";
}

// A relay set to a minimum above this app's version refuses its version check with a reason that
// tells the person to update. The check comes before any exchange, also when a ring asks for a poll
// first; the device stays in its group with its changes kept for the updated app.
TEST_F(DbSyncCycleTest, AnAppBelowTheRelaysMinimumIsToldToUpdateBeforeAnythingIsExchanged) {
    CuttingProxy proxy(*relay);
    useSyncUrl(proxy.baseUrl());
    joinFamily(*primary);
    upload("From the kitchen");
    PayeeSync::addPayee("Waiting", "", "", "", "");
    relay->stop();
    ::setenv("BRIVANE_MINIMUM_APP_VERSION", "1.2", 1);
    relay->start();
    ::unsetenv("BRIVANE_MINIMUM_APP_VERSION");

    ASSERT_EQ(primary->ring()["result"], fnd::Value("success"));
    ASSERT_TRUE(pump([] { return pollIn() > 0 && pollIn() <= 0.1 + 1e-3; }));
    advance(0.1);
    ASSERT_TRUE(pump([&] { return !alerts.empty(); }));
    advance(1.0);  // past the version check of the start: it was answered already
    settle();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Family sync cannot continue");
    EXPECT_EQ(alerts[0].message,
              "This version of Brivane can no longer sync with your family. Update Brivane to version 1.2 or later to "
              "sync again.");
    EXPECT_FALSE(DbSync::isRunning());
    EXPECT_EQ(pollIn(), -1);
    const auto sent = proxy.requests();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "PUT /sync/v1/group/Family/version"), 1);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const std::string& r) { return r.find("/update") != std::string::npos; }),
              0);
    EXPECT_TRUE(SyncServer::isInAGroup());
    EXPECT_EQ(outboxSize(), 1);
    EXPECT_EQ(payees("From the kitchen"), 0);
    EXPECT_EQ(relay->operationCount(), 1);
}

// The relay raises its minimum above this app's version while the device polls: the next exchange
// is refused, and the device stops at that first answer, tells the person why once, and keeps
// saying so - across a restart of the app - until a relay takes its version again. It stays in its
// group with its changes kept.
TEST_F(DbSyncCycleTest, ARunningDeviceWhoseVersionTheRelayNoLongerTakesStopsAndSaysWhy) {
    const std::string update =
        "This version of Brivane can no longer sync with your family. Update Brivane to version 1.2 or later to "
        "sync again.";
    CuttingProxy proxy(*relay);
    useSyncUrl(proxy.baseUrl());
    inTheGroup();
    PayeeSync::addPayee("Waiting", "", "", "", "");
    relay->stop();
    ::setenv("BRIVANE_MINIMUM_APP_VERSION", "1.2", 1);
    relay->start();
    ::unsetenv("BRIVANE_MINIMUM_APP_VERSION");

    poll();
    ASSERT_TRUE(pump([&] { return !alerts.empty(); }));
    settle();
    ASSERT_EQ(alerts.size(), 1u) << "the upload and the download were refused alike: one alert";
    EXPECT_EQ(alerts[0].title, "Family sync cannot continue");
    EXPECT_EQ(alerts[0].message, update);
    EXPECT_FALSE(DbSync::isRunning());
    EXPECT_EQ(pollIn(), -1);
    const auto stopped = SyncStatus::stopped();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(SyncStatus::stoppedLine(*stopped), "Sync has stopped: " + update);
    EXPECT_EQ(SyncStatus::stoppedShortLine(*stopped), "Sync stopped: update Brivane");
    EXPECT_TRUE(SyncServer::isInAGroup());
    EXPECT_EQ(outboxSize(), 1);

    const std::size_t asked = proxy.requests().size();
    advance(600);
    settle();
    EXPECT_EQ(proxy.requests().size(), asked) << "a stopped device asks nothing more";

    // The app starts again: its version check is refused too, and the person was told already.
    DbSync::resetSyncCycleForTesting();
    DbSync::startSyncChecks();
    advance(1.0);
    ASSERT_TRUE(pump([] { return !DbSync::isRunning(); }));
    settle();
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(SyncStatus::stopped());
    // The stop is this relay's: another relay has not said it.
    useSyncUrl(relay->baseUrl());
    EXPECT_FALSE(SyncStatus::stopped());
    useSyncUrl(proxy.baseUrl());
    ASSERT_TRUE(SyncStatus::stopped());

    // The relay takes this version again: the next start syncs, and nothing says it stopped.
    relay->stop();
    relay->start();
    DbSync::startSyncChecks();
    startPolling();
    EXPECT_FALSE(SyncStatus::stopped());
    ASSERT_TRUE(pump([] { return outboxSize() == 0; }));
    EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(DbSyncCycleTest, ADeviceListWithoutThisDeviceActiveTakesItOutOfTheGroup) {
    inTheGroup();
    ASSERT_EQ(primary->remove(thisDevice())["result"], fnd::Value("success"));
    DbSync::updateDeviceList();
    ASSERT_TRUE(pump([] { return !SyncServer::isInAGroup(); }));
    EXPECT_EQ(value(fnd::sql("SELECT isActive FROM DeviceInfo WHERE deviceId = %@;", thisDevice())), "N");
    EXPECT_EQ(pollIn(), -1);
}

TEST_F(DbSyncCycleTest, OnlyAnUploadRefusalMayCarryMoreThanTheReasonToLeave) {
    // A service that refuses with a longer reason.
    const std::string longer =
        R"json({"result":"failure","reason":"Device not in the group (removed by Kitchen)"})json";
    struct Case {
        const char* name;
        bool versionRefused;
        bool leaves;
    };
    for (const Case c : {Case{"version check", true, false}, Case{"upload", false, true}}) {
        SCOPED_TRACE(c.name);
        const std::string deviceList = "[[\"" + thisDevice() + "\", \"Me\", \"Y\", \"N\"]]";
        LoopbackHttpServer service([&](const LoopbackHttpServer::Request& r) {
            LoopbackHttpServer::Reply reply = LoopbackHttpServer::json(R"({"result":"success"})");
            if (r.target.find("/version") != std::string::npos && c.versionRefused) reply.body = longer;
            if (r.method == "POST" && r.target.find("/update") != std::string::npos) reply.body = longer;
            if (r.method == "GET") reply.body = r.target.find("/device?") != std::string::npos ? deviceList : "[]";
            return reply;
        });
        useSyncUrl(service.baseUrl());
        alerts.clear();
        joinGroup();
        run("UPDATE SyncInfo SET groupName = 'Family';");
        PayeeSync::addPayee("Pending", "", "", "", "");
        DbSync::startSyncChecks();
        advance(1.0);
        pumpFor(0.3);
        settle();
        EXPECT_EQ(SyncServer::isInAGroup(), !c.leaves);
        EXPECT_FALSE(DbSync::isRunning());
        EXPECT_EQ(alerts.size(), c.versionRefused ? 1u : 0u);
        DbSync::resetSyncCycleForTesting();
    }
}

// ---- Faults: nothing lost, nothing doubled ----

TEST_F(DbSyncCycleTest, TheServiceStoppedAndStartedAgainLosesAndDoublesNothing) {
    inTheGroup();
    relay->stop();
    PayeeSync::addPayee("Made while away", "", "", "", "");
    DbSync::fireUpdates();
    settle();
    poll();
    settle();
    EXPECT_EQ(outboxSize(), 1) << "no reply: the change stays for the next poll";
    EXPECT_GT(pollIn(), 0) << "and polling goes on";

    relay->start();
    upload("Made by the peer");
    poll();
    ASSERT_TRUE(pump([] { return outboxSize() == 0 && payees("Made by the peer") == 1; }));
    settle();
    EXPECT_EQ(relay->operationCount(), 2);

    // The change signal finds the service again. This device's own ring after its upload is sent on a
    // worker: it lands first, so the peer's ring is the node's value whenever the stream reconnects.
    svc::ChangeSignal::waitForWrites();
    upload("Rung after the restart");
    primary->ring();
    ASSERT_TRUE(pump([] { return pollIn() > 0 && pollIn() <= 0.1 + 1e-3; }));
    advance(0.1);
    ASSERT_TRUE(pump([] { return payees("Rung after the restart") == 1; }));
    EXPECT_EQ(payeeNames(primary->download()), std::vector<std::string>{"Made while away"});
}

TEST_F(DbSyncCycleTest, ADeviceOfflineForAWhileCatchesUpInBothDirections) {
    inTheGroup();
    svc::Reachability::setStatusForTesting(svc::NetworkStatus::NotReachable);
    for (const char* name : {"Off 1", "Off 2", "Off 3"}) PayeeSync::addPayee(name, "", "", "", "");
    DbSync::fireUpdates();
    for (int i = 0; i < 3; ++i) poll();
    settle();
    EXPECT_EQ(relay->operationCount(), 0) << "nothing is sent while offline";
    for (int i = 0; i < 12; ++i) upload("Meanwhile " + std::to_string(i));

    svc::Reachability::setStatusForTesting(svc::NetworkStatus::ReachableViaWiFiNetwork);
    poll();  // the upload asked for while offline is still owed: this poll only uploads
    ASSERT_TRUE(pump([] { return outboxSize() == 0; }));
    EXPECT_EQ(stored(), 0);
    poll();
    // The other device's twelve, and this device's three the relay numbered after them.
    ASSERT_TRUE(pump([] { return stored() == 15; }));
    settle();
    EXPECT_EQ(number("SELECT count(*) FROM Payee WHERE name LIKE 'Meanwhile %';"), 12);
    EXPECT_EQ(payeeNames(primary->download()), (std::vector<std::string>{"Off 1", "Off 2", "Off 3"}));
}

// This device's ledger restored from a backup taken with "Waiting at the backup" still in its outbox,
// after which the relay took that change, "Made after the backup" and the peer's "The peer's".
class RestoredBackupTest : public DbSyncCycleTest {
protected:
    void restoreBackupBehindTheRelay() {
        inTheGroup();
        PayeeSync::addPayee("Sent before", "", "", "", "");
        DbSync::fireUpdates();
        ASSERT_TRUE(pump([] { return outboxSize() == 0; }));
        settle();
        DbSync::stopSyncChecks();
        PayeeSync::addPayee("Waiting at the backup", "", "", "", "");
        const auto backup = BackupContainer::make(BackupContainer::Receipts::Excluded);
        ASSERT_TRUE(backup);
        DbSync::startSyncChecks();
        startPolling();
        ASSERT_TRUE(pump([] { return outboxSize() == 0; }));
        PayeeSync::addPayee("Made after the backup", "", "", "", "");
        upload("The peer's");
        DbSync::fireUpdates();
        ASSERT_TRUE(pump([] { return outboxSize() == 0; }));
        poll();
        ASSERT_TRUE(pump([] { return payees("The peer's") == 1; }));
        settle();

        DbSync::resetSyncCycleForTesting();
        ASSERT_TRUE(LedgerRestore::restore(*backup).ok());
        ASSERT_EQ(payees("Made after the backup"), 0);
        ASSERT_TRUE(DbSync::fetchesOwnChanges());
    }
    static void expectTheFamilysBooks() {
        for (const char* name : {"Sent before", "Waiting at the backup", "Made after the backup", "The peer's"})
            EXPECT_EQ(payees(name), 1) << name;
        EXPECT_EQ(outboxSize(), 0) << "the change waiting at the backup was the relay's already";
    }
};

TEST_F(RestoredBackupTest, ARestoredBackupTakesTheChangesThisDeviceMadeSinceFromTheRelaysLog) {
    restoreBackupBehindTheRelay();
    EXPECT_EQ(LedgerRestore::restartTitle("Restore successful"),
              "Restore successful. This device is in a family group: once it syncs, it takes the family's changes "
              "since the backup, its own among them.");
    DbSync::startSyncChecks();
    startPolling();
    ASSERT_TRUE(pump([] { return !DbSync::fetchesOwnChanges(); }));
    settle();
    expectTheFamilysBooks();
    EXPECT_EQ(relay->operationCount(), 4);
}

// A relay of the version before the log answers that it knows no such request: the restored ledger
// takes no change that would land on top of its missing own ones, the person reads why, and the
// ledger comes to the family's books once the relay has the log.
TEST_F(RestoredBackupTest, ARelayWithoutTheLogLeavesTheRestoredLedgerWaitingAndSaysWhy) {
    CuttingProxy proxy(*relay);
    useSyncUrl(proxy.baseUrl());
    restoreBackupBehindTheRelay();
    proxy.answerWithoutTheLog(true);
    DbSync::startSyncChecks();
    startPolling();
    stepThrough(SyncStatus::kShownAfterSeconds + 1);
    const auto failure = SyncStatus::shownFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(SyncStatus::reasonText(*failure),
              "The sync service is too old to send back this device's changes since its restored ledger: nothing "
              "comes in until the service is updated or this device receives initial data");
    EXPECT_TRUE(DbSync::fetchesOwnChanges());
    EXPECT_EQ(payees("The peer's"), 0);

    proxy.answerWithoutTheLog(false);
    poll();
    ASSERT_TRUE(pump([] { return !DbSync::fetchesOwnChanges(); }));
    settle();
    expectTheFamilysBooks();
    EXPECT_FALSE(SyncStatus::shownFailure());
}

TEST_F(DbSyncCycleTest, AnUploadWhoseReplyWasCutOffIsSentAgainAndStoredOnce) {
    CuttingProxy proxy(*relay);
    useSyncUrl(proxy.baseUrl());
    inTheGroup();
    proxy.cutNext("POST", "/sync/v1/group/Family/update");
    PayeeSync::addPayee("Once", "", "", "", "");
    DbSync::fireUpdates();
    settle();
    ASSERT_EQ(proxy.cuts(), 1);
    EXPECT_EQ(outboxSize(), 1);
    EXPECT_EQ(relay->operationCount(), 1) << "the service had it all the same";

    poll();
    ASSERT_TRUE(pump([] { return outboxSize() == 0; }));
    EXPECT_EQ(relay->operationCount(), 1) << "the same UUID is not stored twice";
    EXPECT_EQ(payeeNames(primary->download()), std::vector<std::string>{"Once"});
}

TEST_F(DbSyncCycleTest, ADownloadWhoseReplyWasCutOffIsFetchedAgainAndAppliedOnce) {
    CuttingProxy proxy(*relay);
    useSyncUrl(proxy.baseUrl());
    inTheGroup();
    upload("Cut");
    proxy.cutNext("GET", "/sync/v1/group/Family/update");
    poll();
    settle();
    ASSERT_EQ(proxy.cuts(), 1);
    EXPECT_EQ(payees("Cut"), 0);
    EXPECT_EQ(stored(), 0);

    poll();
    ASSERT_TRUE(pump([&] { return stored() == 1 && relay->acknowledged(thisDevice()) == 1; }));
    EXPECT_EQ(payees("Cut"), 1);
}

TEST_F(DbSyncCycleTest, AnOperationReceivedTwiceIsAppliedOnce) {
    inTheGroup();
    upload("Twice");
    DbSync::receiveUpdate();  // two downloads from the same number, both on their way
    DbSync::receiveUpdate();
    settle();
    EXPECT_EQ(payees("Twice"), 1);
    EXPECT_EQ(stored(), 1);
}

// Texts longer than the forms take today go up whole; a change that one operation cannot carry is
// refused at its write, whole, with words for the person, and later changes still go up.
TEST_F(DbSyncCycleTest, AChangeTooLargeToSendIsRefusedWholeAndLaterChangesGoUp) {
    inTheGroup();
    const std::string tooLarge = incompressibleText(wire::SyncLimits::kOperationJsonBytes);
    EXPECT_EQ(PayeeSync::addPayee("Too large", "", "", "", tooLarge), 0);
    EXPECT_EQ(payees("Too large"), 0);
    EXPECT_EQ(outboxSize(), 0);
    EXPECT_NE(WriteRules::refusalOfLastChange().find("notes are too long to sync"), std::string::npos)
        << WriteRules::refusalOfLastChange();
    EXPECT_EQ(PayeeSync::addPayee(std::string(1u << 20, 'x'), "", "", "", ""), 0) << "a name of a megabyte";
    EXPECT_NE(WriteRules::refusalOfLastChange().find("name is too long to sync"), std::string::npos)
        << WriteRules::refusalOfLastChange();

    const int kept = PayeeSync::addPayee("Kept", "", "", "", "Short notes");
    ASSERT_NE(kept, 0);
    EXPECT_EQ(WriteRules::refusalOfLastChange(), "");
    Payee payee{kept, "Kept", "", "", "", "Short notes"};
    EXPECT_FALSE(PayeeSync::updatePayee(payee, "Kept", "", "", "", tooLarge));
    EXPECT_EQ(value(fnd::sql("SELECT notes FROM Payee WHERE key = %d;", kept)), "Short notes") << "the edit is undone";
    EXPECT_EQ(outboxSize(), 1);

    // Longer notes and names than the forms take go.
    const std::string longNotes = incompressibleText(15000, 2);
    const std::string longName = incompressibleText(150, 3);
    ASSERT_NE(PayeeSync::addPayee(longName, "", "", "", longNotes), 0);
    ASSERT_NE(PayeeSync::addPayee("After", "", "", "", ""), 0);
    DbSync::fireUpdates();
    ASSERT_TRUE(pump([] { return outboxSize() == 0; }));
    EXPECT_EQ(payeeNames(primary->download()), (std::vector<std::string>{"Kept", longName, "After"}));
}

// A queued change the relay would never take - too large for it, as an earlier version could queue
// it, or refused by the relay for its size - is set aside, so that the ones behind it go up; the
// Family Sync screen tells how many and of which kind.
TEST_F(DbSyncCycleTest, AChangeTheRelayNeverTakesIsSetAsideSoTheOnesBehindItGoUp) {
    CuttingProxy proxy(*relay);
    useSyncUrl(proxy.baseUrl());
    inTheGroup();
    const std::string change = R"({"Operation":"AddExpense","notesString":")" + std::string(300000, 'x') + "\"}";
    const std::string tooLarge =
        fnd::Base64::encode(fnd::Compression::compress(change), fnd::Base64::Alphabet::UrlSafe);
    ASSERT_LT(tooLarge.size(), 1000u) << "a few hundred bytes packed";
    const std::string refused = *SyncOperation::encode(fnd::ValueDict{{"Operation", "UpdateExpense"}});
    run(
        fnd::sql("INSERT INTO SyncUpdate (updateType, payload, uuid) VALUES ('Any', %@, 'OLD-1'), ('Any', %@, "
                 "'OLD-2');",
                 tooLarge, refused));
    proxy.refuseNext("POST", "/sync/v1/group/Family/update", 413, "Change too large");
    ASSERT_NE(PayeeSync::addPayee("Behind them", "", "", "", ""), 0);
    DbSync::fireUpdates();
    ASSERT_TRUE(pump([] { return outboxSize() == 0; }));
    EXPECT_EQ(payeeNames(primary->download()), std::vector<std::string>{"Behind them"});
    EXPECT_EQ(column("SELECT uuid || ' ' || operation FROM SyncSetAside ORDER BY key;"),
              (std::vector<std::string>{"OLD-1 AddExpense", "OLD-2 UpdateExpense"}));
    EXPECT_EQ(column("SELECT reason FROM SyncSetAside ORDER BY key;"),
              (std::vector<std::string>{"its change of " + std::to_string(change.size()) +
                                            " bytes unpacked is too large to send (at most 262144)",
                                        "Change too large"}))
        << "the size that broke the bound";
    EXPECT_EQ(SyncStatus::setAsideLine(),
              "2 of your changes could not be sent to your family: the sync service refused them (2 expenses).");
}

// An upload whose reply is lost may or may not be held by the relay: what the device downloads
// meanwhile waits until the upload is answered, so that a later change of another device to the same
// record is not passed over as older than this device's own.
TEST_F(DbSyncCycleTest, AnUploadWhoseReplyIsLostHoldsTheDownloadsBackUntilItIsAnswered) {
    CuttingProxy proxy(*relay);
    useSyncUrl(proxy.baseUrl());
    inTheGroup();
    upload("Bob's", 7);
    poll();
    ASSERT_TRUE(pump([] { return payees("Bob's") == 1; }));

    const auto bob = PayeeSync::getPayeeWithDeviceIdKey(DbSync::getDeviceIdKey(primary->id), 7);
    ASSERT_TRUE(bob);
    ASSERT_TRUE(PayeeSync::updatePayee(*bob, "Mine", "", "", "", ""));
    proxy.cutNext("POST", "/sync/v1/group/Family/update");
    DbSync::fireUpdates();
    settle();
    ASSERT_EQ(proxy.cuts(), 1);
    fnd::Value theirs = addPayeeOperation(primary->id, 7, "Theirs");
    theirs["Operation"] = "UpdatePayee";
    ASSERT_EQ(primary->upload(theirs)["result"], fnd::Value("success"));  // after this device's, on the relay
    DbSync::receiveUpdate();  // a download alone, as a busy relay's retry may ask it
    settle();
    EXPECT_EQ(stored(), 1) << "left for later";

    poll();  // the upload again, and the download
    ASSERT_TRUE(pump([] { return outboxSize() == 0 && stored() == 3; }));
    EXPECT_EQ(payees("Theirs"), 1) << "the relay's last change to the payee";
    EXPECT_EQ(payees("Mine"), 0);
}

TEST_F(DbSyncCycleTest, AVersionCheckAnsweredBusyIsAskedAgainAtTheNextPollWithoutStoppingSync) {
    LoopbackHttpServer busy([](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::json(R"({"result":"failure","reason":"Busy; try again later"})", 503);
    });
    joinFamily(*primary);
    useSyncUrl(busy.baseUrl());
    advance(1.0);  // the version check after the start
    ASSERT_TRUE(pump([] { return pollIn() > 0; })) << "the next poll is armed";
    settle();
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(DbSync::isRunning());

    useSyncUrl(relay->baseUrl());
    upload("After the busy check");
    poll();  // the version check again, then the poll's download
    ASSERT_TRUE(pump([] { return payees("After the busy check") == 1; }));
    EXPECT_TRUE(alerts.empty());
}

// ---- A busy relay ----

constexpr const char* kUploadPath = "/sync/v1/group/Family/update";
constexpr const char* kBusy = "Busy; try again later";
constexpr const char* kJson = "application/json; charset=utf-8";

// Requests of the method on the update path that went through the proxy, from the `from`th on.
long sentThrough(const CuttingProxy& proxy, const char* method, std::size_t from = 0) {
    const auto sent = proxy.requests();
    return std::count(sent.begin() + static_cast<long>(std::min(from, sent.size())), sent.end(),
                      std::string(method) + " " + kUploadPath);
}

long uploadsThrough(const CuttingProxy& proxy) { return sentThrough(proxy, "POST"); }

// An HTTP date that many seconds from now on the test clock.
std::string httpDateIn(double seconds) {
    fnd::DateFormatter date("en_US_POSIX");
    date.setPattern("EEE, dd MMM yyyy HH:mm:ss 'GMT'");
    date.setTimeZoneGMT();
    return date.string(fnd::Date{std::round(fnd::Clock::now() + seconds)});
}

// How the relay refuses a change as it first goes up, and when the device sends it again.
struct UploadRefusal {
    const char* name;
    int status;
    const char* reason;
    const char* retryAfter;  // the Retry-After header, "" for none
    double sentAgainAfter;   // 0: not before the next poll
    const char* contentType = kJson;
    double dateIn = 0;  // above 0: the Retry-After header is the HTTP date that many seconds on
};

class UploadRefusalTest : public DbSyncCycleTest, public ::testing::WithParamInterface<UploadRefusal> {};

// A relay that is busy, or holds this device's requests back, names when to come back: the change
// goes up again then, long before the next poll (15 seconds away), and stays in the outbox until it
// has. Any other refusal waits for the next poll.
TEST_P(UploadRefusalTest, AChangeGoesUpAgainAfterTheWaitABusyRelayNames) {
    const UploadRefusal& r = GetParam();
    CuttingProxy proxy(*relay);
    useSyncUrl(proxy.baseUrl());
    inTheGroup();
    proxy.refuseNext("POST", kUploadPath, r.status, r.reason, r.dateIn > 0 ? httpDateIn(r.dateIn) : r.retryAfter,
                     r.contentType);
    ASSERT_NE(PayeeSync::addPayee("Refused first", "", "", "", ""), 0);
    DbSync::fireUpdates();
    settle();
    ASSERT_EQ(uploadsThrough(proxy), 1);
    EXPECT_EQ(outboxSize(), 1);

    const double wait = r.sentAgainAfter > 0 ? r.sentAgainAfter : 10;
    advance(wait - 0.05);
    settle();
    EXPECT_EQ(uploadsThrough(proxy), 1) << "not before the wait";
    EXPECT_EQ(outboxSize(), 1);
    advance(0.05);
    if (r.sentAgainAfter > 0) {
        ASSERT_TRUE(pump([] { return outboxSize() == 0; }));
        EXPECT_GT(pollIn(), 10) << "the next poll is still to come";
    } else {
        settle();
        EXPECT_EQ(uploadsThrough(proxy), 1);
        poll();
        ASSERT_TRUE(pump([] { return outboxSize() == 0; }));
    }
    EXPECT_EQ(uploadsThrough(proxy), 2);
    EXPECT_EQ(payeeNames(primary->download()), std::vector<std::string>{"Refused first"});
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, UploadRefusalTest,
    ::testing::Values(UploadRefusal{"Busy", 503, kBusy, "1", 1},
                      UploadRefusal{"HoldingBack", 429, "Too many wrong passwords; try again later", "2", 2},
                      UploadRefusal{"BusyWithoutAWait", 503, kBusy, "", 3},
                      UploadRefusal{"BusyForNoSeconds", 503, kBusy, "0", 1},
                      UploadRefusal{"BusyForNegativeSeconds", 503, kBusy, "-5", 3},
                      UploadRefusal{"BusyForAWaitThatIsNoNumber", 503, kBusy, "soon", 3},
                      UploadRefusal{"BusyUntilADate", 503, kBusy, "", 2, kJson, 2},
                      UploadRefusal{"BusyInATypeWithoutACharset", 503, kBusy, "1", 1, "application/json"},
                      UploadRefusal{"BusyInHtml", 503, kBusy, "1", 1, "text/html"},
                      UploadRefusal{"WrongPassword", 403, "Incorrect group password", "1", 0}),
    [](const ::testing::TestParamInfo<UploadRefusal>& row) { return std::string(row.param.name); });

// The download a ring asks for, answered busy, is asked again after the wait the relay names.
TEST_F(DbSyncCycleTest, ADownloadARingAskedForThatIsAnsweredBusyIsAskedAgainAfterTheWait) {
    CuttingProxy proxy(*relay);
    useSyncUrl(proxy.baseUrl());
    inTheGroup();
    upload("Rung while busy");
    proxy.refuseNext("GET", kUploadPath, 503, kBusy, "1");
    ASSERT_EQ(primary->ring()["result"], fnd::Value("success"));
    ASSERT_TRUE(pump([] { return pollIn() > 0 && pollIn() <= 0.1 + 1e-3; }));
    advance(0.1);
    settle();
    EXPECT_EQ(payees("Rung while busy"), 0);
    advance(1);
    ASSERT_TRUE(pump([] { return payees("Rung while busy") == 1; }));
    EXPECT_GT(pollIn(), 10) << "the next poll is still to come";
}

// The change signal of the group as another device hears it: how often each device rang.
class SignalEar {
public:
    explicit SignalEar(const Peer& peer)
        : signal_(GroupRelay::signalURL(), GroupRelay::escape(DbSync::syncNodeName(peer.group)),
                  "pwd=" + GroupRelay::escape(peer.password) + "&deviceId=" + GroupRelay::escape(peer.id)) {
        signal_.observeValue([this](const fnd::Value& value) {
            if (!value.isNull()) ++rings_[value["dev"].asString()];
        });
    }
    // The rings of the device with that mark heard so far.
    int rings(const std::string& mark) const { return rings_.count(mark) ? rings_.at(mark) : 0; }
    // Every ring sent before now has been heard: the peer's own ring, sent after them, has come.
    bool caughtUp(Peer& peer) {
        svc::ChangeSignal::waitForWrites();
        const int before = rings(peer.mark());
        peer.ring();
        return RelayTest::pump([&] { return rings(peer.mark()) > before; });
    }

private:
    svc::ChangeSignal signal_;
    std::map<std::string, int> rings_;
};

// A relay with polls every 30 seconds.
class BusyRelayTest : public DbSyncCycleTest {
protected:
    std::vector<std::string> relayOptions() const override { return {"--base-interval", "30"}; }
};

// How a busy relay answers a change again and again, and when the change goes up: seconds after the
// first time, within the first `seconds`.
struct Backoff {
    const char* name;
    int status;
    const char* retryAfter;  // the Retry-After header, "" for none
    double dateIn;           // above 0: the header is the HTTP date that many seconds on
    double jitter;           // what the jitter source gives
    double seconds;
    std::vector<double> sentAt;
};

class BackoffTest : public BusyRelayTest, public ::testing::WithParamInterface<Backoff> {};

// The change goes up again after a wait that starts at the relay's Retry-After and doubles, within a
// minute, until the fifth refusal in a row; from then on with the polls (every 30 seconds). A poll
// that falls due while a retry waits goes with the retry.
TEST_P(BackoffTest, ARefusedChangeGoesUpAgainAfterWaitsThatGrowThenWithThePolls) {
    const Backoff& b = GetParam();
    BusyRetry::setJitterSource([jitter = b.jitter] { return jitter; });
    CuttingProxy proxy(*relay);
    useSyncUrl(proxy.baseUrl());
    inTheGroup();
    CuttingProxy::Busy busy;
    busy.status = b.status;
    busy.retryAfter = [b] { return b.dateIn > 0 ? httpDateIn(b.dateIn) : std::string(b.retryAfter); };
    proxy.beBusy(busy);
    ASSERT_NE(PayeeSync::addPayee("Refused often", "", "", "", ""), 0);
    DbSync::fireUpdates();
    settle();

    // Seen at the start of the step after the one it went in; each wait runs from a reply, handled
    // at the end of a step.
    constexpr double kStep = 0.01;
    std::vector<double> seen;
    stepThrough(
        b.seconds,
        [&](double t) {
            while (static_cast<long>(seen.size()) < uploadsThrough(proxy)) seen.push_back(t);
        },
        kStep);
    ASSERT_EQ(seen.size(), b.sentAt.size()) << ::testing::PrintToString(seen);
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], b.sentAt[i], 0.1) << i;
}

INSTANTIATE_TEST_SUITE_P(Waits, BackoffTest,
                         ::testing::Values(Backoff{"OneSecond", 503, "1", 0, 0, 65, {0, 1, 3, 7, 15, 30, 60}},
                                           Backoff{"NoneNamed", 503, "", 0, 0, 65, {0, 3, 9, 21, 45}},
                                           Backoff{"ADate", 503, "", 5, 0, 65, {0, 5, 15, 35}},
                                           Backoff{
                                               "HoldingBackWithJitter", 429, "2", 0, 0.5, 65, {0, 2.2, 6.6, 15.4, 33}},
                                           Backoff{"FortySeconds", 503, "40", 0, 0, 105, {0, 40, 100}}),
                         [](const ::testing::TestParamInfo<Backoff>& row) { return std::string(row.param.name); });

// How a busy relay answers, for a spell.
struct BusySpell {
    const char* name;
    int status;
    const char* retryAfter;
    const char* contentType = kJson;
};

class BusySpellTest : public BusyRelayTest, public ::testing::WithParamInterface<BusySpell> {
protected:
    CuttingProxy::Busy busy() const {
        CuttingProxy::Busy b;
        b.status = GetParam().status;
        b.retryAfter = [wait = std::string(GetParam().retryAfter)] { return wait; };
        b.contentType = GetParam().contentType;
        return b;
    }
};

// Forty seconds of a relay that refuses every upload and download, while this device writes three
// payees, ten seconds apart: it sends a few requests, and rings none of the other devices. Another
// device of the group, which writes nothing (and so hears no ring), downloads a few times meanwhile.
// Nothing is lost: once the relay answers again, the changes reach both devices.
TEST_P(BusySpellTest, ABusyRelayGetsAFewRequestsAndEveryChangeOnceItAnswers) {
    CuttingProxy proxy(*relay);
    useSyncUrl(proxy.baseUrl());
    inTheGroup();
    SignalEar ear(*primary);
    // The peer rings: the ear has heard every ring before it, and this device polls.
    const auto ringAround = [&] {
        ASSERT_TRUE(ear.caughtUp(*primary));
        ASSERT_TRUE(pump([] { return pollIn() > 0 && pollIn() <= 0.1 + 1e-3; }));
        advance(0.1);
        settle();
    };
    ringAround();
    const std::string writer = thisDevice().substr(0, 8);
    const int rungBefore = ear.rings(writer);

    std::size_t spellStart = proxy.requests().size();
    proxy.beBusy(busy());
    stepThrough(40, [&](double t) {
        if (std::lround(t * 10) % 100 == 0 && t < 30) {
            ASSERT_NE(PayeeSync::addPayee("Written at " + std::to_string(std::lround(t)), "", "", "", ""), 0);
            DbSync::fireUpdates();
        }
    });
    const long writerUploads = sentThrough(proxy, "POST", spellStart);
    const long writerDownloads = sentThrough(proxy, "GET", spellStart);
    ringAround();
    EXPECT_EQ(ear.rings(writer), rungBefore) << "a refused upload rings nobody";

    proxy.answerAgain();
    upload("From the peer");
    stepThrough(60);
    EXPECT_EQ(outboxSize(), 0);
    EXPECT_EQ(payeeNames(primary->download()),
              (std::vector<std::string>{"Written at 0", "Written at 10", "Written at 20"}));
    EXPECT_EQ(payees("From the peer"), 1);
    ringAround();
    EXPECT_GT(ear.rings(writer), rungBefore) << "an upload the relay took rings the other devices";

    // The other device: a ledger of its own in the group, polling. The signal's last ring bears its
    // mark, so that its stream, whenever it connects, starts no poll.
    DbSync::resetSyncCycleForTesting();
    ASSERT_EQ(primary->ring("DEB1CE0B")["result"], fnd::Value("success"));
    becomeDevice("DEB1CE0B-0000-4000-8000-00000000000B");
    ASSERT_TRUE(GroupMembership::joinGroup("Family", "secret", "Phone").success);
    startPolling();
    poll();
    settle();
    spellStart = proxy.requests().size();
    proxy.beBusy(busy());
    upload("While the relay was busy");
    stepThrough(40);
    const long otherDownloads = sentThrough(proxy, "GET", spellStart);
    EXPECT_EQ(sentThrough(proxy, "POST", spellStart), 0) << "it has nothing to send";
    proxy.answerAgain();
    stepThrough(60);
    EXPECT_EQ(payees("While the relay was busy"), 1);

    EXPECT_LE(writerUploads, 8);
    EXPECT_LE(writerDownloads + otherDownloads, 16) << writerDownloads << " + " << otherDownloads;
}

INSTANTIATE_TEST_SUITE_P(Spells, BusySpellTest,
                         ::testing::Values(BusySpell{"NoSeconds", 503, "0"}, BusySpell{"NegativeSeconds", 503, "-5"},
                                           BusySpell{"NoNumber", 503, "garbage"}, BusySpell{"HoldingBack", 429, "2"},
                                           BusySpell{"ADayOfSeconds", 503, "99999"},
                                           BusySpell{"NoCharset", 503, "0", "application/json"}),
                         [](const ::testing::TestParamInfo<BusySpell>& row) { return std::string(row.param.name); });

// How sync fails, and what the person reads once it has failed for a minute.
struct Trouble {
    const char* name;
    enum { Offline, Stopped, Answers } way;
    int status;  // Answers: the status of every reply, with the reason below
    const char* reason;
    const char* shown;
};

class SyncTroubleTest : public DbSyncCycleTest, public ::testing::WithParamInterface<Trouble> {
protected:
    // The test observes the sync status; a failed assertion must not leave its handler behind.
    void TearDown() override {
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        DbSyncCycleTest::TearDown();
    }
    // Steps the clock adds exactly, so that the minute of failures ends on its second.
    static constexpr double kStep = 0.25;
};

TEST_P(SyncTroubleTest, SyncFailingForAMinuteIsShownWithWhyUntilItWorksAgain) {
    const Trouble& t = GetParam();
    inTheGroup();
    int told = 0;
    fnd::NotificationCenter::defaultCenter().addObserver(this, SyncStatus::kChanged, [&] { ++told; });
    LoopbackHttpServer refusing([&](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::json(std::string(R"({"result":"failure","reason":")") + t.reason + "\"}", t.status);
    });
    if (t.way == Trouble::Offline) svc::Reachability::setStatusForTesting(svc::NetworkStatus::NotReachable);
    if (t.way == Trouble::Stopped) relay->stop();
    if (t.way == Trouble::Answers) useSyncUrl(refusing.baseUrl());

    poll();  // the first failure
    settle();
    // Polls fail on meanwhile, and a busy relay's retries with them: each reply is handled when it
    // comes, so that the waits it starts are those a device would keep.
    stepThrough(SyncStatus::kShownAfterSeconds - 1, {}, kStep);
    EXPECT_FALSE(SyncStatus::shownFailure()) << "a failure of less than a minute is no news";
    EXPECT_EQ(told, 0);
    stepThrough(1, {}, kStep);
    const auto failure = SyncStatus::shownFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(SyncStatus::reasonText(*failure), t.shown);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(DbSync::isRunning()) << "a passing failure does not stop sync";

    svc::Reachability::setStatusForTesting(svc::NetworkStatus::ReachableViaWiFiNetwork);
    if (t.way == Trouble::Stopped) relay->start();
    useSyncUrl(relay->baseUrl());
    upload("After the trouble");
    poll();
    settle();
    ASSERT_TRUE(pump([] { return payees("After the trouble") == 1; }));
    EXPECT_FALSE(SyncStatus::shownFailure());
    EXPECT_EQ(told, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SyncTroubleTest,
    ::testing::Values(Trouble{"Offline", Trouble::Offline, 0, "", "No network connection"},
                      Trouble{"RelayStopped", Trouble::Stopped, 0, "", "The sync service does not answer"},
                      Trouble{"Busy", Trouble::Answers, 503, "Busy; try again later",
                              "The sync service is busy; sync will try again later"},
                      Trouble{"HoldingBack", Trouble::Answers, 429, "Too many wrong passwords; try again later",
                              "The sync service is holding requests back for a while; sync will try again later"},
                      Trouble{"Refused", Trouble::Answers, 400, "Missing or invalid field: deviceId",
                              "Missing or invalid field: deviceId"}),
    [](const ::testing::TestParamInfo<Trouble>& row) { return std::string(row.param.name); });

}  // namespace
