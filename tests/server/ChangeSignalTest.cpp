// The change signal: a node per group that devices ring and watch as a server-sent event stream.
#include "server/ChangeSignal.h"
#include "server/EventStreamReader.h"
#include "server/RelayFixture.h"

namespace relaytest {
namespace {

using relay::ChangeSignal;

TEST(ChangeSignalNodeTest, NodeIsTheBase64OfTheGroupNameWithSlashesAsHyphens) {
    // The third name shows why slashes give way: its first bytes 27 F0 9F split into the six-bit
    // values 9, 63, 2 and 31, and 63 is the slash in standard Base64, which would split the path
    // of the signal's URL.
    struct Case {
        const char* group;
        const char* node;
    } const cases[] = {
        {"Family", "RmFtaWx5"},
        {"Smith's home", "U21pdGgncyBob21l"},
        {"'\xF0\x9F\x98\x80", "J-CfmIA="},  // standard Base64 "J/CfmIA="
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        EXPECT_EQ(ChangeSignal::nodeName(c.group), c.node);
        EXPECT_EQ(ChangeSignal::groupName(c.node), std::optional<std::string>(c.group));
    }
    EXPECT_EQ(ChangeSignal::groupName("not base64!"), std::nullopt);
    EXPECT_EQ(ChangeSignal::groupName("J/CfmIA="), std::nullopt) << "a slash never stands in a node name";
}

class ChangeSignalTest : public RelayFixture {
protected:
    // The group is fixed as "Family"; tests vary the device and the password, which are escaped
    // because they stand in the query.
    std::string node(const std::string& deviceId, const std::string& pwd = "secret") {
        return server->baseUrl() + "/signal/v1/" + escape(ChangeSignal::nodeName("Family")) + "?pwd=" + escape(pwd) +
               "&deviceId=" + escape(deviceId);
    }
    // Rings with a PATCH on the same URL that a watcher reads with GET.
    HttpResult ring(const std::string& deviceId, const fnd::Value& values) {
        return RelayTestClient("").patch(node(deviceId), values);
    }
};

TEST_F(ChangeSignalTest, WatchersReceiveTheValueAndEveryRing) {
    makeFamily();
    EventStreamReader watcher(node("dev-B"));
    // Waiting here also makes certain that the stream is open before the first ring; otherwise the
    // watcher could connect after it and start with ringA instead of null.
    EXPECT_EQ(watcher.waitForEvents(1), std::vector<std::string>{"null"}) << "the value before any ring";

    const fnd::Value ringA = fnd::ValueDict{{"dev", "dev-A123"}, {"ts", "12/13/26, 4:05:06 PM GMT"}};
    EXPECT_EQ(ring("dev-A", ringA).json()["result"].asString(), "success");
    // The count is a total since the stream opened: null and ringA make two.
    auto events = watcher.waitForEvents(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(fnd::Value::fromJson(events[1]), ringA);

    // A ring merges into the node's values, like an update of child values.
    ring("dev-C", fnd::ValueDict{{"dev", "dev-C456"}});
    events = watcher.waitForEvents(3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(fnd::Value::fromJson(events[2]),
              fnd::Value(fnd::ValueDict{{"dev", "dev-C456"}, {"ts", "12/13/26, 4:05:06 PM GMT"}}));

    // A watcher that comes later first sees the latest value.
    EventStreamReader late(node("dev-A"));
    const auto lateEvents = late.waitForEvents(1);
    ASSERT_EQ(lateEvents.size(), 1u);
    EXPECT_EQ(fnd::Value::fromJson(lateEvents[0])->operator[]("dev").asString(), "dev-C456");
}

TEST_F(ChangeSignalTest, StreamNamesItsTypeAndCharacterSet) {
    makeFamily();
    // EventStreamReader keeps only the body, so the header is checked in the raw bytes of the
    // reply. RmFtaWx5 is the node of "Family".
    const std::string raw = RelayTestClient::rawExchange(
        server->port(), "GET /signal/v1/RmFtaWx5?pwd=secret&deviceId=dev-B HTTP/1.1\r\nHost: x\r\n\r\n",
        "data: null\n\n");
    EXPECT_NE(raw.find("Content-Type: text/event-stream; charset=utf-8\r\n"), std::string::npos) << raw;
    EXPECT_NE(raw.find("event: value\ndata: null\n\n"), std::string::npos) << raw;
}

TEST_F(ChangeSignalTest, OnlyDevicesOfTheGroupRingOrWatch) {
    makeFamily();
    // "other" and dev-X are a real password and a real member elsewhere, so their cases fail for
    // belonging to the wrong group, not for being unknown.
    ASSERT_EQ(createGroup("Other", "other", "dev-X").json()["result"].asString(), "success");
    struct Case {
        const char* name;
        std::string url;
        long status;
    } const cases[] = {
        {"wrong password", node("dev-B", "other"), 403},
        {"device of another group", node("dev-X"), 403},
        {"node of no group", server->baseUrl() + "/signal/v1/Tm9ib2R5?pwd=secret&deviceId=dev-B", 403},
        {"name that is no node", server->baseUrl() + "/signal/v1/%21%21?pwd=secret&deviceId=dev-B", 404},
    };
    // Tm9ib2R5 is a well-formed node, of "Nobody", and gets the same status as a wrong password;
    // %21%21 is "!!", which is no Base64, and gets 404.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RelayTestClient("").get(c.url).status, c.status);
        EXPECT_EQ(RelayTestClient("").patch(c.url, fnd::ValueDict{{"dev", "x"}}).status, c.status);
    }
    // Here the URL is right and the body is at fault: "dev" is missing, then a number instead of a
    // text.
    EXPECT_EQ(ring("dev-B", fnd::ValueDict{{"ts", "no dev"}}).status, 400);
    EXPECT_EQ(ring("dev-B", fnd::ValueDict{{"dev", 12}}).status, 400);
}

TEST_F(ChangeSignalTest, StreamEndsWhenTheGroupIsDeleted) {
    makeFamily();
    EventStreamReader watcher(node("dev-B"));
    // The stream must be open before the group goes, or its end could be a plain refusal.
    ASSERT_EQ(watcher.waitForEvents(1).size(), 1u);
    // dev-A is the primary, and removing the primary deletes the group.
    ASSERT_EQ(removeDevice("Family", "secret", "dev-A").json()["result"].asString(), "success");
    EXPECT_TRUE(watcher.waitForEnd());
}

TEST_F(ChangeSignalTest, StoppingTheServiceEndsOpenStreams) {
    makeFamily();
    EventStreamReader watcher(node("dev-B"));
    ASSERT_EQ(watcher.waitForEvents(1).size(), 1u);
    server->stop();
    EXPECT_TRUE(watcher.waitForEnd());
}

}  // namespace
}  // namespace relaytest
