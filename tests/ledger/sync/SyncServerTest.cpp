/*
 * Tests what a device says to the sync service and what it does with the answers. The request
 * tests point SyncServer at a loopback server with prepared replies; the others use a running
 * relay, where Peer objects play the family's other devices and this process is one device with
 * its own ledger. Stopping the relay in mid-test shows what each call leaves behind when no answer
 * comes. For initial data the order matters: waiting changes must reach the relay before a state
 * is sent or taken. Alerts, restart prompts, the outbox size and the stored place in the relay's
 * order tell how that went.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/GroupMembership.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "LiveRelay.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/PropertyList.h"
#include "Platform/services/SystemSound.h"
#include "support/LoopbackHttpServer.h"

namespace {

using namespace synctest;
using testenv::LoopbackHttpServer;

// ---- Requests, against a server that answers as told ----

class SyncServerRequestTest : public SyncTest {
protected:
    // The variable belongs to the whole process, so it is cleared before the base class cleans up;
    // otherwise later requests would go to a server that is gone.
    void TearDown() override {
        ::unsetenv("BRIVANE_SYNC_URL");
        SyncTest::TearDown();
    }
    // The slash is added because the request paths, such as "sync/v1/group/x", begin without one.
    // The last argument lets a second call replace the address of the first.
    void serve(LoopbackHttpServer& server) { ::setenv("BRIVANE_SYNC_URL", (server.baseUrl() + "/").c_str(), 1); }
};

TEST_F(SyncServerRequestTest, RepliesAreReadInTheCharacterSetTheyName) {
    struct Case {
        const char* name;
        std::string contentType;
        std::string body;
        std::optional<fnd::Value> get;  // what GET answers
        std::optional<fnd::Value> put;  // what PUT answers
    };
    // Every readable case must end in this one UTF-8 value: the Latin-1 body has the single byte
    // E9 where the result has the two bytes C3 A9.
    const fnd::Value cafe = fnd::ValueDict{{"name", "Caf\xC3\xA9"}};
    const Case cases[] = {
        {"utf-8", "application/json; charset=utf-8", "{\"name\":\"Caf\xC3\xA9\"}", cafe, cafe},
        {"quoted upper case", "application/json; charset=\"UTF-8\"", "{\"name\":\"Caf\xC3\xA9\"}", cafe, cafe},
        {"latin-1", "application/json; charset=iso-8859-1", "{\"name\":\"Caf\xE9\"}", cafe, cafe},
        {"no charset: only PUT reads it", "application/json", "{\"name\":\"Caf\xC3\xA9\"}", std::nullopt, cafe},
        {"not JSON", "text/html; charset=utf-8", "<html>Bad gateway</html>", std::nullopt, std::nullopt},
        {"unknown charset", "application/json; charset=x-no-such", "{}", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a server of its own, and its handler builds the reply from the case at
        // hand.
        LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) {
            LoopbackHttpServer::Reply reply;
            reply.status = 403;  // the status is not looked at: refusals carry their reason
            reply.contentType = c.contentType;
            reply.body = c.body;
            return reply;
        });
        serve(server);
        EXPECT_EQ(SyncServer::doGetRequest("sync/v1/group/x"), c.get);
        EXPECT_EQ(SyncServer::doPutRequest("sync/v1/group/x/version", fnd::ValueDict{}), c.put);
    }
}

TEST_F(SyncServerRequestTest, RequestsCarryJsonBodiesToEscapedPaths) {
    LoopbackHttpServer server(
        [](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json(R"({"result":"success"})"); });
    serve(server);
    const fnd::Value body = fnd::ValueDict{{"pwd", "it's"}, {"lastUpdateSeq", 7}};
    // groupPath escapes the group's name but takes its second argument as it stands, since that
    // part holds real slashes and a question mark. A caller must therefore escape each value it
    // puts there, as the next two requests do.
    ASSERT_TRUE(SyncServer::doPostRequest(SyncServer::groupPath("Bob's Family", "/update"), body));
    ASSERT_TRUE(SyncServer::doPutRequest(SyncServer::groupPath("Ann", "/device/") + SyncServer::escape("A B"), body));
    ASSERT_TRUE(SyncServer::doDeleteRequest(
        SyncServer::groupPath("a/b?c", "/device/x/?pwd=" + SyncServer::escape("p&deviceId=y=+%#"))));
    const auto requests = server.requests();
    // The checks below index the list, so a wrong count has to end the test here.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    // A space becomes %20 rather than a plus, which in a path would be a plus sign; an apostrophe
    // is allowed there and stays.
    EXPECT_EQ(requests[0].target, "/sync/v1/group/Bob's%20Family/update");
    // The body is parsed before it is compared, so the order of members and the spacing do not
    // matter.
    EXPECT_EQ(fnd::Value::fromJson(requests[0].body), body);
    EXPECT_EQ(requests[1].method, "PUT");
    EXPECT_EQ(requests[1].target, "/sync/v1/group/Ann/device/A%20B");
    EXPECT_EQ(requests[2].method, "DELETE");
    // No name or password can add a path segment or a query field of its own.
    EXPECT_EQ(requests[2].target, "/sync/v1/group/a%2Fb%3Fc/device/x/?pwd=p%26deviceId%3Dy%3D%2B%25%23");
}

TEST_F(SyncServerRequestTest, AReplyThatDoesNotComeInTimeIsNone) {
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Reply reply;
        // The server takes the request and never answers, so only the client's own time limit can
        // end the call.
        reply.hang = true;
        return reply;
    });
    serve(server);
    // The steady clock is used because a change of the system time would distort the measurement.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(SyncServer::doPutRequest("sync/v1/group/x/version", fnd::ValueDict{}));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A PUT has to give up sooner than the general request limit; only this upper bound is
    // checked, so a slow machine has some room.
    EXPECT_LT(waited, SyncServer::kRequestTimeoutSeconds) << "a PUT gives up after 2 seconds";
}

TEST_F(SyncServerRequestTest, AReplyLargerThanAnyStateIsNone) {
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
        // 33u << 20 is 34,603,008 letters. The reply is well-formed JSON with its type named, so
        // its size is the only reason to drop it.
        return LoopbackHttpServer::json("[\"" + std::string(33u << 20, 'x') + "\"]");
    });
    serve(server);
    EXPECT_FALSE(SyncServer::doGetRequest("sync/v1/group/x/update"));
}

TEST_F(SyncServerRequestTest, PollIntervalsKeepOnlyPositiveValues) {
    // The intervals are static and outlive a test, so they are reset before it and again at its
    // end.
    SyncServer::resetRepeatIntervals();
    // Each argument is judged by itself: the 0 is ignored and the base stays at its default of 15,
    // while the 600 is taken. The second call shows the same the other way round.
    SyncServer::setRepeatIntervalBase(0, 600);
    EXPECT_EQ(SyncServer::getRepeatIntervalBase(), 15);
    EXPECT_EQ(SyncServer::getRepeatIntervalExtended(), 600);
    SyncServer::setRepeatIntervalBase(20, -1);
    EXPECT_EQ(SyncServer::getRepeatIntervalBase(), 20);
    EXPECT_EQ(SyncServer::getRepeatIntervalExtended(), 600);
    SyncServer::resetRepeatIntervals();
}

// ---- Groups, against brivane-sync ----

class GroupMembershipTest : public RelayTest {};

TEST_F(GroupMembershipTest, CreatingAGroupMakesThisDeviceItsPrimary) {
    // The answer is an optional: true for a free name, false for a taken one, and nothing when the
    // service could not be asked, as the next test shows with the relay stopped.
    EXPECT_EQ(GroupMembership::checkAvailability("Bob's Family"), true);
    // A name with an apostrophe and a password holding the query's own characters travel intact.
    const auto created = GroupMembership::createGroup("Bob's Family", "p&w=d?#", "bob@example.org", "Bob's tablet");
    ASSERT_TRUE(created.success) << created.status;
    EXPECT_EQ(GroupMembership::checkAvailability("Bob's Family"), false);
    // The row is read as one text, so a single comparison covers every setting. A new group starts
    // at sequence 0 with restrictions off.
    EXPECT_EQ(column("SELECT inAGroup || '|' || groupName || '|' || password || '|' || passwordEmail || '|' || "
                     "lastUpdateSeq || '|' || enforceRestrictions FROM SyncInfo;"),
              std::vector<std::string>{"Y|Bob's Family|p&w=d?#|bob@example.org|0|N"});
    // Creating the group starts syncing by itself; nothing in the test has asked for it.
    EXPECT_TRUE(DbSync::isRunning());
    // The device's role and name are checked only after this, since they come with the device
    // list.
    settle();  // the device list
    EXPECT_TRUE(SyncServer::amIPrimary());
    EXPECT_EQ(SyncServer::getDeviceName(), "Bob's tablet");
    const auto again = GroupMembership::createGroup("Bob's Family", "other", "x@example.org", "Other");
    EXPECT_EQ(again.status, "Couldn't create group") << "the service's reason is not shown";
}

TEST_F(GroupMembershipTest, JoiningIsRefusedWithTheServicesReason) {
    // The peer creates the group on the relay without touching this process's ledger, so this
    // device is still outside it.
    Peer primary(*relay, "AAAAAAAA-0000-4000-8000-000000000001");
    ASSERT_EQ(primary.create()["result"], fnd::Value("success"));
    struct Case {
        const char* name;
        std::string group;
        std::string password;
        std::string status;
    };
    const Case refusals[] = {
        {"wrong password", "Family", "guess", "Incorrect group password"},
        {"no such group", "Strangers", "secret", "Group not found"},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        const auto outcome = GroupMembership::joinGroup(c.group, c.password, "Phone");
        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(outcome.status, c.status);
        // A refused join must leave no trace in the ledger, which also lets the next case start
        // from the same point.
        EXPECT_FALSE(SyncServer::isInAGroup());
    }
    // Without a reply the status is empty, and availability is unknown rather than taken.
    relay->stop();
    EXPECT_EQ(GroupMembership::joinGroup("Family", "secret", "Phone").status, "") << "no reply, no reason";
    EXPECT_EQ(GroupMembership::checkAvailability("Family"), std::nullopt);
}

TEST_F(GroupMembershipTest, TheDigestKeyIsASettingBothSidesMustShare) {
    Peer primary(*relay, "AAAAAAAA-0000-4000-8000-000000000001");
    ASSERT_EQ(primary.create()["result"], fnd::Value("success"));
    ::setenv("BRIVANE_GROUP_DIGEST_KEY", "not-the-services-key!!!", 1);
    // Group and password are right, so the differing key is the only thing the service can object
    // to.
    const auto outcome = GroupMembership::joinGroup("Family", "secret", "Phone");
    ::unsetenv("BRIVANE_GROUP_DIGEST_KEY");
    EXPECT_EQ(outcome.status, "Invalid digest");
}

TEST_F(GroupMembershipTest, DeviceListPrimaryChangeRemovalAndLeaving) {
    Peer primary(*relay, "AAAAAAAA-0000-4000-8000-000000000001");
    Peer other(*relay, "CCCCCCCC-0000-4000-8000-000000000003");
    // The first peer creates the group and is its primary; this device joins as a secondary.
    joinFamily(primary);
    ASSERT_EQ(other.join("Grandma's phone")["result"], fnd::Value("success"));

    ASSERT_TRUE(GroupMembership::refreshDeviceList());
    // Each row ends in two letters, active and then primary, so YN is an active secondary. Sorting
    // by name fixes the order of the rows.
    EXPECT_EQ(column("SELECT deviceId || ':' || deviceName || ':' || isActive || isPrimary FROM DeviceInfo "
                     "WHERE isActive = 'Y' ORDER BY deviceName;"),
              (std::vector<std::string>{"CCCCCCCC-0000-4000-8000-000000000003:Grandma's phone:YN",
                                        "AAAAAAAA-0000-4000-8000-000000000001:Kitchen:YY",
                                        thisDevice() + ":This tablet:YN"}));

    // This device takes over as primary, which later makes its own leaving the end of the group.
    ASSERT_TRUE(GroupMembership::changePrimary().success);
    EXPECT_TRUE(SyncServer::amIPrimary());
    EXPECT_EQ(value("SELECT isActive FROM DeviceInfo WHERE deviceId = 'AAAAAAAA-0000-4000-8000-000000000001';"), "N")
        << "the old primary left";

    // A removed device keeps its row in DeviceInfo and is only marked inactive, so queries for
    // current members must filter on isActive.
    ASSERT_TRUE(GroupMembership::removeDevice("CCCCCCCC-0000-4000-8000-000000000003").success);
    EXPECT_EQ(value("SELECT isActive FROM DeviceInfo WHERE deviceId = 'CCCCCCCC-0000-4000-8000-000000000003';"), "N");

    // Gives the outbox something to hold, so that the check for an empty one after leaving means
    // something.
    PayeeSync::addPayee("Pending", "", "", "", "");
    relay->stop();
    // The service has to hear of it first. Clearing the ledger without its answer would leave the
    // family listing a member that believes it has left.
    EXPECT_EQ(GroupMembership::leaveGroup().status, "No connection to the sync service")
        << "a leave the service did not hear changes nothing";
    EXPECT_TRUE(SyncServer::isInAGroup());
    relay->start();
    // Only now is the local side undone: membership, running sync and waiting changes all go
    // together.
    ASSERT_TRUE(GroupMembership::leaveGroup().success);
    EXPECT_FALSE(SyncServer::isInAGroup());
    EXPECT_FALSE(DbSync::isRunning());
    EXPECT_EQ(outboxSize(), 0);
    EXPECT_EQ(refreshed.back(), 7);
    EXPECT_EQ(Peer(*relay, "CCCCCCCC-0000-4000-8000-000000000003").join()["reason"], fnd::Value("Group not found"))
        << "the primary leaving deleted the group";
}

// ---- Initial data ----

class InitialDataTest : public RelayTest {
protected:
    // This process becomes another device of the group, which has joined it already.
    static void becomeMember(const std::string& deviceId) {
        // What the sync cycle remembers belongs to the device this process was before, so it is
        // dropped before the new ledger takes its place.
        DbSync::resetSyncCycleForTesting();
        becomeDevice(deviceId);
        // The row is written by hand because the relay already lists this device as a member, so
        // no join request is needed.
        run("UPDATE SyncInfo SET inAGroup = 'Y', groupName = 'Family', password = 'secret';");
    }
    // The primary's ledger: a payee waiting in its outbox and a receipt photo, while the relay holds
    // the secondary's payee, numbered 1, which the primary has not received yet.
    void primaryWithData(Peer& secondary) {
        ASSERT_TRUE(GroupMembership::createGroup("Family", "secret", "a@example.org", "Kitchen").success);
        ASSERT_EQ(secondary.join()["result"], fnd::Value("success"));
        // The device list has to arrive before the checks are stopped: the payee added next then
        // stays in the outbox, and the secondary's stays unfetched on the relay.
        settle();
        DbSync::stopSyncChecks();
        PayeeSync::addPayee("Bob's Shop", "", "", "", "");
        ASSERT_EQ(secondary.upload(addPayeeOperation(secondary.id, 7, "Corner Store"))["updateSeq"], fnd::Value(1));
        // The photo is there to show that a state travels without receipts.
        ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::join(Utilities::theReceiptsDir(), "3.jpg"), "jpeg"));
    }
    // The primary sends a state that is no container.
    void sendBrokenState(const Peer& primary) const {
        // The request itself is in order, so the relay keeps the state, and the fault comes to
        // light only when a device tries to restore it.
        relay->request("POST", "/sync/v1/group/Family/state",
                       fnd::ValueDict{{"groupName", "Family"},
                                      {"pwd", "secret"},
                                      {"deviceId", primary.id},
                                      {"deviceState", "bm90IGEgY29udGFpbmVy"}});
    }
};

TEST_F(InitialDataTest, TheStateOfThePrimaryReplacesTheLedgerOfASecondary) {
    Peer secondary(*relay, kDeviceB);
    primaryWithData(secondary);
    // Kept now, because thisDevice() will name another device once this process has changed roles.
    const std::string primaryId = thisDevice();
    ASSERT_EQ(outboxSize(), 1);

    // The expected order is to fetch what the relay holds (Corner Store, number 1), upload what
    // waits (Bob's Shop, number 2), and only then send the state, which therefore stands at 2.
    SyncServer::sendState();
    EXPECT_EQ(restartPrompts,
              std::vector<std::string>{
                  "Initial data sent, and it can be received from the secondary device(s) in the next 60 seconds"});
    EXPECT_EQ(outboxSize(), 0);
    EXPECT_EQ(relay->operationCount(), 2) << "the waiting change went to the relay before the state";
    EXPECT_EQ(payees("Corner Store"), 1) << "what the relay held came first";
    EXPECT_EQ(stored(), 2) << "the state stands after the primary's own change";
    EXPECT_EQ(fnd::Files::list(fnd::Files::tempDir()), std::vector<std::string>{}) << "no plain ledger stays behind";
    // Sending has to leave sync running, although the checks were stopped during the setup.
    EXPECT_TRUE(DbSync::isRunning());
    settle();

    // From here on the process is the secondary, while the relay still holds the state sent above.
    becomeMember(kDeviceB);
    DbSync::startSyncChecks();
    // The photo and the credentials file belong to the old ledger of B. Both must be gone after
    // the state is taken.
    ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::join(Utilities::theReceiptsDir(), "9.jpg"), "mine"));
    ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::documentsPath("bv_secure.db"), "credentials"));
    alerts.clear();  // the new ledger's welcome
    // Written while the relay was away; its key is the primary's payee's in the state.
    ASSERT_NE(PayeeSync::addPayee("Written on B", "", "", "", ""), 0);
    // B's payee goes up first, as operation 3, and then the state replaces the ledger that held
    // it. The payee is missing from the state but no longer lost, since the relay has it.
    SyncServer::receiveState();
    ASSERT_TRUE(alerts.empty()) << alerts.front().title << ": " << alerts.front().message;
    EXPECT_EQ(restartPrompts.back(), "Brivane has been successfully updated with initial data from the primary device");
    EXPECT_EQ(svc::SystemSound::playCount(svc::SystemSound::kVibrate), 1);
    EXPECT_EQ(fnd::Files::list(fnd::Files::tempDir()), std::vector<std::string>{});

    EXPECT_EQ(payees("Bob's Shop"), 1);
    EXPECT_EQ(payees("Corner Store"), 1);
    EXPECT_EQ(relay->operationCount(), 3) << "B's waiting change reached the family before the state was taken";
    // The place is 2 and not 3: B's own change is number 3 and not part of the state, so starting
    // after 2 is what brings it back. Starting after 3 would skip it for good on this device.
    EXPECT_EQ(stored(), 2) << "the primary's place in the order";
    EXPECT_EQ(outboxSize(), 0) << "the primary's changes are the state's";
    EXPECT_EQ(DbSync::getDeviceID(), kDeviceB) << "the identifier stays this device's";
    EXPECT_TRUE(fnd::Files::list(Utilities::theReceiptsDir()).empty()) << "the state holds no photos";
    EXPECT_FALSE(fnd::Files::exists(fnd::Files::documentsPath("bv_secure.db")));
    settle();  // the device list, on the received ledger
    EXPECT_EQ(value("SELECT isPrimary FROM DeviceInfo WHERE deviceId = '" + primaryId + "';"), "Y");
    EXPECT_EQ(value("SELECT isActive FROM DeviceInfo WHERE deviceId = '" + kDeviceB + "';"), "Y");
    startPolling();
    EXPECT_TRUE(pump([] { return payees("Written on B") == 1; })) << "B's change comes back from the relay's log";
    // Fetching again after the state must not apply the primary's payee a second time.
    EXPECT_EQ(payees("Bob's Shop"), 1);
}

TEST_F(InitialDataTest, FailuresSayWhyAndLeaveTheLedgerAsItWas) {
    Peer primary(*relay, "AAAAAAAA-0000-4000-8000-000000000001");
    // The proxy stands between this device and the relay, so that one chosen request can be
    // refused while the rest pass.
    CuttingProxy proxy(*relay);
    joinFamily(primary);
    PayeeSync::addPayee("Mine", "", "", "", "");
    const std::string notSent = "Couldn't receive initial data";
    const auto notSentBecause = [](const std::string& why) {
        return "Initial data can be received once this device's changes have reached your family, and they could "
               "not: " +
               why +
               ".\n\nNothing has changed on this device. Please try again once sync works, and send initial data "
               "again from the primary if it has expired.";
    };
    // The cases run in order on one ledger and one relay, and what a case sets up stays for the
    // next.
    struct Case {
        const char* name;
        std::function<void()> before;
        std::string title;
        std::string message;
        int waiting;  // changes of this device's still in the outbox after
    };
    // Followed through: in the first case Mine goes up. In the second, Refused is turned back and
    // waits. In the third the direct address lets it go up, and the broken state, still on the
    // relay, fails to restore. In the fourth the relay is stopped with nothing waiting, so the
    // connection itself is reported. In the fifth Mine too waits and cannot go, which is reported
    // instead. Reordering the cases changes their results.
    const Case cases[] = {
        {"nothing was sent", [] {}, "No initial data",
         "If you sent initial data previously, it has expired. Please send initial data once again from the primary, "
         "and receive it within 60 seconds.",
         0},
        {"the relay refuses the change that waits",
         [&] {
             PayeeSync::addPayee("Refused", "", "", "", "");
             // A state is already there to be taken, so the alert shows that it is not even tried
             // while a change of this device still waits.
             sendBrokenState(primary);
             useSyncUrl(proxy.baseUrl());
             proxy.refuseNext("POST", "/sync/v1/group/Family/update", 403, "Incorrect group password");
         },
         notSent, notSentBecause("Incorrect group password"), 1},
        {"a state that is no container", [&] { useSyncUrl(relay->baseUrl()); }, "Import failed",
         "The backup could not be unscrambled: it is damaged, incomplete, or was made with another pass phrase."
         "\n\nRestore failed at copying version.plist. No changes made.",
         0},
        {"the service is away", [&] { relay->stop(); }, "Can't connect to sync cloud",
         "A connection could not be set up to the sync cloud.", 0},
        {"the service is away while a change waits", [] { PayeeSync::addPayee("Mine too", "", "", "", ""); }, notSent,
         notSentBecause("The sync service does not answer"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        c.before();
        SyncServer::receiveState();
        // Exactly one alert for each failure; the list is indexed next, so any other count has to
        // stop the test.
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, c.title);
        EXPECT_EQ(alerts[0].message, c.message);
        // A failed receive neither replaces the ledger nor leaves sync stopped.
        EXPECT_EQ(payees("Mine"), 1);
        EXPECT_EQ(outboxSize(), c.waiting);
        EXPECT_TRUE(restartPrompts.empty());
        EXPECT_TRUE(DbSync::isRunning());
    }
    EXPECT_EQ(payees("Refused"), 1);
    EXPECT_EQ(payees("Mine too"), 1);
    // The two are Mine and Refused; Mine too never reached the stopped relay.
    EXPECT_EQ(relay->operationCount(), 2) << "what went up, went once";
}

// Handing a state out, the relay stops sending this device the primary's changes the state holds:
// the state refused, the ledger stays as it was, and the primary's change still comes to it.
TEST_F(InitialDataTest, AStateRefusedLeavesTheLedgerToGetThePrimarysChanges) {
    Peer primary(*relay, "AAAAAAAA-0000-4000-8000-000000000001");
    joinFamily(primary);
    // With the checks stopped, the primary's payee is not fetched before the state is tried, which
    // would hide what the test looks for.
    DbSync::stopSyncChecks();
    ASSERT_EQ(primary.upload(addPayeeOperation(primary.id, 7, "Corner Store"))["updateSeq"], fnd::Value(1));
    sendBrokenState(primary);
    SyncServer::receiveState();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Import failed");
    EXPECT_EQ(payees("Corner Store"), 0);
    // The stored place must not move with a refused state; otherwise number 1 would count as
    // received and never be asked for.
    EXPECT_EQ(stored(), 0);

    startPolling();
    // Both must hold: the payee has arrived, and the device has stopped asking for its own changes
    // too, so the wider fetch after a refused state comes to an end.
    EXPECT_TRUE(pump([] { return payees("Corner Store") == 1 && !DbSync::fetchesOwnChanges(); }));
}

// A relay of the version before the log holds the refused state's changes back as it did; the
// device goes on with the changes it does send.
TEST_F(InitialDataTest, ARelayWithoutTheLogStillSendsWhatCameAfterAStateRefused) {
    Peer primary(*relay, "AAAAAAAA-0000-4000-8000-000000000001");
    CuttingProxy proxy(*relay);
    joinFamily(primary);
    useSyncUrl(proxy.baseUrl());
    // The proxy makes the relay look like the older version, while the relay behind it stays the
    // same.
    proxy.answerWithoutTheLog(true);
    DbSync::stopSyncChecks();
    sendBrokenState(primary);
    SyncServer::receiveState();
    // Uploaded after the state was handed out, so it is not among the changes that such a relay
    // holds back.
    ASSERT_EQ(primary.upload(addPayeeOperation(primary.id, 7, "After the state"))["updateSeq"], fnd::Value(1));

    startPolling();
    // The device first has to notice that there is no log and return to the usual fetch; the payee
    // is expected from the poll after that.
    ASSERT_TRUE(pump([] { return !DbSync::fetchesOwnChanges(); }));
    // Moves the run loop ahead to the next poll, so the test does not wait for it in real time.
    fnd::RunLoop::main().advance(pollIn());
    EXPECT_TRUE(pump([] { return payees("After the state") == 1; }));
}

TEST_F(InitialDataTest, NothingIsSentWhileTheWaitingChangesCannotGoFirst) {
    Peer secondary(*relay, kDeviceB);
    primaryWithData(secondary);
    // The payee from the setup is still in the outbox and now has nowhere to go.
    relay->stop();
    SyncServer::sendState();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Couldn't sent initial data");
    EXPECT_EQ(alerts[0].message,
              "Initial data can be sent once this device's changes have reached your family, and they could not: The "
              "sync service does not answer.\n\nPlease try again once sync works.");
    // The restart prompt belongs to a state that was sent, so a refusal must show the alert alone.
    EXPECT_TRUE(restartPrompts.empty());
    EXPECT_EQ(outboxSize(), 1) << "the change still waits to go";
    EXPECT_TRUE(DbSync::isRunning());
    relay->start();
    startPolling();
    // The relay then holds two operations, but one is the secondary's own, so its download brings
    // just the primary's.
    EXPECT_EQ(secondary.download().size(), 1u) << "and goes once the relay answers";
}

TEST_F(InitialDataTest, SendingWithoutASecondaryDeviceIsRefused) {
    // The group has its creator as the only member, so there is nobody to receive a state.
    ASSERT_TRUE(GroupMembership::createGroup("Family", "secret", "a@example.org", "Kitchen").success);
    // Lets the device list arrive first, so the refusal rests on a list that is known and not on
    // one still to come.
    settle();
    SyncServer::sendState();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Couldn't sent initial data");
    EXPECT_TRUE(restartPrompts.empty());
}

}  // namespace
