// The group requests of the sync service, sent over HTTP as the app sends them.
#include <functional>

#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Files.h"
#include "server/GroupApi.h"
#include "server/RelayFixture.h"

namespace relaytest {
namespace {

using relay::GroupApi;

std::string result(const HttpResult& r) { return r.json()["result"].asString(); }
std::string reason(const HttpResult& r) { return r.json()["reason"].asString(); }

// The [sequence, payload] entries of a download reply.
std::vector<std::pair<long long, std::string>> entries(const HttpResult& r) {
    std::vector<std::pair<long long, std::string>> out;
    const fnd::Value v = r.json();
    if (!v.list()) return out;
    for (const fnd::Value& e : *v.list()) out.emplace_back((*e.list())[0].asInt(), (*e.list())[1].asString());
    return out;
}

std::vector<std::string> payloads(const HttpResult& r) {
    std::vector<std::string> out;
    for (auto& [seq, payload] : entries(r)) out.push_back(payload);
    return out;
}

class GroupApiTest : public RelayFixture {};

TEST_F(GroupApiTest, NameCheckCreateJoinAndDeviceList) {
    const HttpResult free = client().get(group("Smith's home"));
    EXPECT_EQ(free.contentType, "application/json; charset=utf-8");
    EXPECT_EQ(result(free), "available");

    EXPECT_EQ(result(createGroup("Smith's home", "pa ss", "dev-A", "Kitchen tablet")), "success");
    EXPECT_EQ(result(client().get(group("Smith's home"))), "unavailable");
    EXPECT_EQ(result(join("Smith's home", "pa ss", "dev-B", "Anna's phone")), "success");

    const HttpResult list = deviceList("Smith's home", "pa ss");
    EXPECT_EQ(list.contentType, "application/json; charset=utf-8");
    EXPECT_EQ(list.json(), fnd::Value(fnd::ValueList{fnd::ValueList{"dev-A", "Kitchen tablet", "Y", "Y"},
                                                     fnd::ValueList{"dev-B", "Anna's phone", "Y", "N"}}));
}

TEST_F(GroupApiTest, RepeatedCreationAndJoinSucceedWithoutDoubling) {
    // A reply lost on the way: the app sends the same request again.
    ASSERT_EQ(result(createGroup("Family", "secret", "dev-A")), "success");
    EXPECT_EQ(result(createGroup("Family", "secret", "dev-A")), "success");
    ASSERT_EQ(result(join("Family", "secret", "dev-B")), "success");
    EXPECT_EQ(result(join("Family", "secret", "dev-B", "Renamed")), "success");
    const fnd::Value list = deviceList("Family", "secret").json();
    ASSERT_EQ(list.list()->size(), 2u);
    EXPECT_EQ((*(*list.list())[1].list())[1].asString(), "Renamed");
}

TEST_F(GroupApiTest, RefusalsCarryTheirReasons) {
    makeFamily();
    ASSERT_EQ(result(createGroup("Other", "other", "dev-X")), "success");
    const std::string bad = "/sync/v1/group/Family/device/";
    struct Case {
        const char* name;
        std::function<HttpResult()> send;
        long status;
        const char* reason;
    };
    const Case cases[] = {
        {"name taken by another device", [&] { return createGroup("Family", "secret", "dev-Z"); }, 409,
         GroupApi::kNameTaken},
        {"join with a wrong password", [&] { return join("Family", "wrong", "dev-D"); }, 403, GroupApi::kWrongPassword},
        {"join of a group that does not exist", [&] { return join("Nobody", "secret", "dev-D"); }, 404,
         GroupApi::kGroupNotFound},
        {"join with a digest of another device",
         [&] {
             return client().post(bad, fnd::ValueDict{{"groupName", "Family"},
                                                      {"pwd", "secret"},
                                                      {"deviceId", "dev-D"},
                                                      {"deviceName", "Phone"},
                                                      {"digest", "0123456789ABCDEF0123456789ABCDEF"}});
         },
         403, GroupApi::kBadDigest},
        {"version check with a wrong password", [&] { return checkVersion("Family", "wrong", "dev-B"); }, 403,
         GroupApi::kWrongPassword},
        {"version check of a device that never joined", [&] { return checkVersion("Family", "secret", "dev-X"); }, 403,
         GroupApi::kNotInGroup},
        {"version check in a group that is gone", [&] { return checkVersion("Gone", "secret", "dev-B"); }, 403,
         GroupApi::kNotInGroup},
        {"device list with a wrong password", [&] { return deviceList("Family", "other"); }, 403,
         GroupApi::kWrongPassword},
        {"upload without a uuid",
         [&] {
             return client().post(group("Family") + "/update",
                                  fnd::ValueDict{{"pwd", "secret"}, {"deviceId", "dev-B"}, {"payloadData", "x"}});
         },
         400, "Missing or invalid field: uuid"},
        {"upload naming another group in its body",
         [&] {
             return client().post(group("Family") + "/update", fnd::ValueDict{{"groupName", "Other"},
                                                                              {"pwd", "secret"},
                                                                              {"deviceId", "dev-B"},
                                                                              {"payloadData", "x"},
                                                                              {"uuid", "U1"},
                                                                              {"updateType", "Any"}});
         },
         400, "Missing or invalid field: groupName"},
        {"download with a sequence that is not a number",
         [&] { return client().get(group("Family") + "/update?pwd=secret&deviceId=dev-B&lastUpdateSeq=1x"); }, 400,
         "Missing or invalid field: lastUpdateSeq"},
        {"acknowledgement with a text for a number",
         [&] {
             return client().put(group("Family") + "/device/dev-B",
                                 fnd::ValueDict{{"pwd", "secret"}, {"lastUpdateSeq", "seven"}});
         },
         400, "Missing or invalid field: lastUpdateSeq"},
        {"receive before any initial data was sent", [&] { return receiveState("Family", "secret", "dev-B"); }, 404,
         GroupApi::kNoState},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult r = c.send();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.contentType, "application/json; charset=utf-8");
        EXPECT_EQ(result(r), "failure");
        EXPECT_EQ(reason(r), c.reason);
    }
}

TEST_F(GroupApiTest, VersionCheckHandsOutThePollIntervals) {
    makeFamily();
    const fnd::Value reply = checkVersion("Family", "secret", "dev-B").json();
    EXPECT_EQ(reply["result"].asString(), "success");
    EXPECT_EQ(reply["baseCheckInterval"], fnd::Value(15));
    EXPECT_EQ(reply["extendedCheckInterval"], fnd::Value(300));

    options.baseCheckInterval = 20;
    options.extendedCheckInterval = 600;
    restartService();
    const fnd::Value changed = checkVersion("Family", "secret", "dev-B").json();
    EXPECT_EQ(changed["baseCheckInterval"], fnd::Value(20));
    EXPECT_EQ(changed["extendedCheckInterval"], fnd::Value(600));
}

TEST_F(GroupApiTest, UploadWithAKnownUuidIsAnsweredButStoredOnce) {
    makeFamily();
    EXPECT_EQ(result(upload("Family", "secret", "dev-A", "UUID-1", "payload-1")), "success");
    EXPECT_EQ(result(upload("Family", "secret", "dev-A", "UUID-1", "payload-1")), "success");
    EXPECT_EQ(result(upload("Family", "secret", "dev-A", "UUID-2", "payload-2")), "success");
    EXPECT_EQ(entries(download("Family", "secret", "dev-B", 0)),
              (std::vector<std::pair<long long, std::string>>{{1, "payload-1"}, {2, "payload-2"}}));
}

TEST_F(GroupApiTest, DownloadAnswersOtherDevicesOperationsAfterTheNumberAtMostAHundred) {
    makeFamily();
    for (int i = 1; i <= 150; ++i)
        upload("Family", "secret", "dev-A", "A" + std::to_string(i), "A" + std::to_string(i));
    for (int i = 1; i <= 3; ++i) upload("Family", "secret", "dev-B", "B" + std::to_string(i), "B" + std::to_string(i));

    const auto first = entries(download("Family", "secret", "dev-B", 0));
    ASSERT_EQ(first.size(), 100u);
    EXPECT_EQ(first.front(), (std::pair<long long, std::string>{1, "A1"}));
    EXPECT_EQ(first.back(), (std::pair<long long, std::string>{100, "A100"}));
    const auto rest = entries(download("Family", "secret", "dev-B", 100));
    ASSERT_EQ(rest.size(), 50u);
    EXPECT_EQ(rest.back(), (std::pair<long long, std::string>{150, "A150"}));
    EXPECT_TRUE(entries(download("Family", "secret", "dev-B", 150)).empty()) << "its own operations are not sent back";

    EXPECT_EQ(payloads(download("Family", "secret", "dev-A", 0)), (std::vector<std::string>{"B1", "B2", "B3"}));
    const auto third = entries(download("Family", "secret", "dev-C", 149));
    EXPECT_EQ(third,
              (std::vector<std::pair<long long, std::string>>{{150, "A150"}, {151, "B1"}, {152, "B2"}, {153, "B3"}}));
}

TEST_F(GroupApiTest, AcknowledgementIsAcceptedFromMembersOnly) {
    makeFamily();
    EXPECT_EQ(result(acknowledge("Family", "secret", "dev-B", 12)), "success");
    EXPECT_EQ(reason(acknowledge("Family", "secret", "dev-unknown", 12)), GroupApi::kNotInGroup);
    EXPECT_EQ(reason(acknowledge("Family", "wrong", "dev-B", 12)), GroupApi::kWrongPassword);
}

TEST_F(GroupApiTest, RemovedDeviceIsRefusedWithTheReasonThatMakesItLeave) {
    makeFamily();
    EXPECT_EQ(result(removeDevice("Family", "secret", "dev-B")), "success");
    EXPECT_EQ(result(removeDevice("Family", "secret", "dev-B")), "success") << "a repeated removal";

    EXPECT_EQ(deviceList("Family", "secret").json(),
              fnd::Value(fnd::ValueList{fnd::ValueList{"dev-A", "Kitchen tablet", "Y", "Y"},
                                        fnd::ValueList{"dev-B", "Phone", "N", "N"},
                                        fnd::ValueList{"dev-C", "Phone", "Y", "N"}}));
    EXPECT_EQ(reason(checkVersion("Family", "secret", "dev-B")), "Device not in the group");
    EXPECT_EQ(reason(upload("Family", "secret", "dev-B", "U", "p")), "Device not in the group");
    EXPECT_FALSE(download("Family", "secret", "dev-B", 0).json().isList());
    EXPECT_EQ(reason(removeDevice("Family", "secret", "dev-never")), GroupApi::kNotInGroup);

    // Joining again brings it back.
    EXPECT_EQ(result(join("Family", "secret", "dev-B")), "success");
    EXPECT_EQ(result(checkVersion("Family", "secret", "dev-B")), "success");
}

TEST_F(GroupApiTest, NewPrimaryRemovesTheOldOne) {
    makeFamily();
    EXPECT_EQ(result(makePrimary("Family", "secret", "dev-C")), "success");
    EXPECT_EQ(deviceList("Family", "secret").json(),
              fnd::Value(fnd::ValueList{fnd::ValueList{"dev-A", "Kitchen tablet", "N", "N"},
                                        fnd::ValueList{"dev-B", "Phone", "Y", "N"},
                                        fnd::ValueList{"dev-C", "Phone", "Y", "Y"}}));
    EXPECT_EQ(reason(checkVersion("Family", "secret", "dev-A")), "Device not in the group");
    EXPECT_EQ(result(makePrimary("Family", "secret", "dev-C")), "success") << "already primary";
    EXPECT_EQ(reason(makePrimary("Family", "secret", "dev-A")), "Device not in the group");
}

TEST_F(GroupApiTest, PrimaryLeavingDeletesTheGroupAndItsOperations) {
    makeFamily();
    upload("Family", "secret", "dev-B", "U1", "p1");
    EXPECT_EQ(result(removeDevice("Family", "secret", "dev-A")), "success");
    EXPECT_EQ(result(client().get(group("Family"))), "available");
    EXPECT_EQ(reason(checkVersion("Family", "secret", "dev-B")), "Device not in the group");

    // A new group of the same name starts with an empty log.
    ASSERT_EQ(result(createGroup("Family", "new", "dev-C")), "success");
    ASSERT_EQ(result(join("Family", "new", "dev-D")), "success");
    EXPECT_TRUE(entries(download("Family", "new", "dev-D", 0)).empty());
}

TEST_F(GroupApiTest, InitialDataIsHeldSixtySeconds) {
    fnd::Clock::setManual(1'800'000'000);
    ASSERT_EQ(result(createGroup("Family", "secret", "dev-A")), "success");
    const std::string state = fnd::Base64::encode(std::string("zip bytes"), fnd::Base64::Alphabet::UrlSafe);
    EXPECT_EQ(reason(sendState("Family", "secret", "dev-A", state)), GroupApi::kNoSecondary);

    ASSERT_EQ(result(join("Family", "secret", "dev-B")), "success");
    ASSERT_EQ(result(sendState("Family", "secret", "dev-A", state)), "success");
    fnd::Clock::advance(59);
    const fnd::Value received = receiveState("Family", "secret", "dev-B").json();
    EXPECT_EQ(received["result"].asString(), "success");
    EXPECT_EQ(received["state"].asString(), state);
    fnd::Clock::advance(2);
    EXPECT_EQ(reason(receiveState("Family", "secret", "dev-B")), GroupApi::kNoState);
}

TEST_F(GroupApiTest, InitialDataIsLimitedToTenMegabytes) {
    makeFamily();
    const std::string atLimit = fnd::Base64::encode(std::string(10u << 20, 'z'), fnd::Base64::Alphabet::UrlSafe);
    const std::string overLimit =
        fnd::Base64::encode(std::string((10u << 20) + 1, 'z'), fnd::Base64::Alphabet::UrlSafe);
    EXPECT_EQ(result(sendState("Family", "secret", "dev-A", atLimit)), "success");
    const HttpResult refused = sendState("Family", "secret", "dev-A", overLimit);
    EXPECT_EQ(refused.status, 413);
    EXPECT_EQ(reason(refused), GroupApi::kStateTooLarge);
    EXPECT_EQ(reason(sendState("Family", "secret", "dev-A", "not+base64/")), "Missing or invalid field: deviceState");
    EXPECT_EQ(receiveState("Family", "secret", "dev-B").json()["state"].asString(), atLimit);
}

TEST_F(GroupApiTest, OperationsInTheReceivedInitialDataAreNotDeliveredAgain) {
    makeFamily();
    upload("Family", "secret", "dev-A", "A1", "A1");  // 1
    upload("Family", "secret", "dev-B", "B1", "B1");  // 2: the primary applies it before sending
    upload("Family", "secret", "dev-A", "A2", "A2");  // 3
    upload("Family", "secret", "dev-C", "C1", "C1");  // 4: not yet applied by the primary
    const std::string state = fnd::Base64::encode(std::string("primary ledger"), fnd::Base64::Alphabet::UrlSafe);
    ASSERT_EQ(result(sendState("Family", "secret", "dev-A", state)), "success");
    upload("Family", "secret", "dev-A", "A3", "A3");  // 5: after the state
    ASSERT_EQ(result(receiveState("Family", "secret", "dev-B")), "success");

    // The received ledger says lastUpdateSeq 2 (the primary had applied B1): A2 is in the state,
    // C1 and A3 are not.
    EXPECT_EQ(payloads(download("Family", "secret", "dev-B", 2)), (std::vector<std::string>{"C1", "A3"}));
    // A device that did not receive the state still gets everything.
    EXPECT_EQ(payloads(download("Family", "secret", "dev-C", 0)), (std::vector<std::string>{"A1", "B1", "A2", "A3"}));
}

TEST_F(GroupApiTest, ADeviceNeverReadsAnotherGroupsOperations) {
    makeFamily();
    ASSERT_EQ(result(createGroup("Neighbours", "theirs", "dev-N")), "success");
    ASSERT_EQ(result(join("Neighbours", "theirs", "dev-M")), "success");
    upload("Family", "secret", "dev-A", "F1", "family op");
    upload("Neighbours", "theirs", "dev-N", "N1", "neighbour op");
    upload("Neighbours", "theirs", "dev-N", "F1", "same uuid, other group");

    EXPECT_EQ(payloads(download("Neighbours", "theirs", "dev-M", 0)),
              (std::vector<std::string>{"neighbour op", "same uuid, other group"}));
    EXPECT_EQ(payloads(download("Family", "secret", "dev-B", 0)), (std::vector<std::string>{"family op"}));
    // Another group's password, or a member of another group, gets nothing.
    EXPECT_EQ(reason(download("Family", "theirs", "dev-M", 0)), GroupApi::kWrongPassword);
    EXPECT_EQ(reason(download("Family", "secret", "dev-M", 0)), GroupApi::kNotInGroup);
    EXPECT_EQ(reason(receiveState("Family", "theirs", "dev-N")), GroupApi::kWrongPassword);
}

TEST_F(GroupApiTest, RestartKeepsGroupsDevicesAndTheLog) {
    makeFamily();
    upload("Family", "secret", "dev-A", "U1", "before");
    restartService();
    EXPECT_EQ(result(checkVersion("Family", "secret", "dev-B")), "success");
    EXPECT_EQ(result(upload("Family", "secret", "dev-A", "U1", "before")), "success");
    upload("Family", "secret", "dev-A", "U2", "after");
    EXPECT_EQ(entries(download("Family", "secret", "dev-B", 0)),
              (std::vector<std::pair<long long, std::string>>{{1, "before"}, {2, "after"}}));
}

TEST_F(GroupApiTest, StoreHoldsNoPassword) {
    ASSERT_EQ(result(createGroup("Family", "unguessable-Pa55word", "dev-A")), "success");
    server->stop();
    std::string everything;
    for (const std::string& name : fnd::Files::list(dataDir.path()))
        everything += fnd::Files::read(fnd::Files::join(dataDir.path(), name)).value_or("");
    EXPECT_NE(everything.find("family@example.org"), std::string::npos) << "the store was read";
    EXPECT_EQ(everything.find("unguessable-Pa55word"), std::string::npos);
}

}  // namespace
}  // namespace relaytest
