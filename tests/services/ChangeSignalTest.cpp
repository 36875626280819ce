/*
 * Runs ChangeSignal against a loopback HTTP server, for both the event stream it listens to and
 * the writes it sends. The server plays back a fixed reply and records the requests, while the
 * observer collects values in a vector that the test compares afterwards. The test thread adopts
 * the main run loop, so a test has to run that loop itself before it looks at what was delivered.
 * Writes are checked from the server's side, once waitForWrites() has returned.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Platform/foundation/RunLoop.h"
#include "Platform/services/ChangeSignal.h"
#include "support/LoopbackHttpServer.h"

namespace {

using testenv::LoopbackHttpServer;

class ChangeSignalTest : public ::testing::Test {
protected:
    void SetUp() override {
        fnd::RunLoop::main().reset();
        fnd::RunLoop::main().adoptCurrentThread();
        // Short delays let several reconnects fit into the five-second limits used below.
        svc::ChangeSignal::setReconnectDelays(0.02, 0.1);
    }
    void TearDown() override { fnd::RunLoop::main().reset(); }

    // Runs the main run loop until `count` values came, or 5 seconds pass.
    static void waitFor(const std::vector<fnd::Value>& values, std::size_t count) {
        // Reaching the deadline is not reported, so the caller has to check the number of values
        // itself.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (values.size() < count && std::chrono::steady_clock::now() < deadline) {
            fnd::RunLoop::main().runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

TEST_F(ChangeSignalTest, ValueEventsReachTheMainThreadAndOthersAreSkipped) {
    struct Case {
        const char* name;
        std::string stream;
        std::vector<fnd::Value> values;
    };
    const fnd::Value rung = fnd::ValueDict{{"dev", "1A2B3C4D"}, {"ts", "now"}};
    // A null is a value and is delivered as an empty Value, while the keep-alive line delivers
    // nothing. Two data lines are joined before parsing, so the split object equals rung. Of the
    // four events in the last case only the final one, 7, comes through.
    const Case cases[] = {
        {"the present value, a keep-alive, a ring",
         "event: value\ndata: null\n\n: keep-alive\n\nevent: value\ndata: {\"dev\":\"1A2B3C4D\",\"ts\":\"now\"}\n\n",
         {fnd::Value(), rung}},
        {"CRLF line ends and data over two lines",
         "event: value\r\ndata: {\"dev\":\"1A2B3C4D\",\r\ndata: \"ts\":\"now\"}\r\n\r\n",
         {rung}},
        {"other events, events without data and data that is not JSON",
         "event: other\ndata: 1\n\nevent: value\n\nevent: value\ndata: {not json\n\nevent: value\ndata: 7\n\n",
         {fnd::Value(7)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer service([&](const LoopbackHttpServer::Request&) {
            LoopbackHttpServer::Reply reply;
            reply.contentType = "text/event-stream; charset=utf-8";
            reply.body = c.stream;
            return reply;
        });
        std::vector<fnd::Value> values;
        {
            // The node lives in an inner scope, so it is gone before the values are compared, and
            // the vector its observer writes to outlives it.
            svc::ChangeSignal node(service.baseUrl(), "RmFtaWx5", "pwd=secret");
            node.observeValue([&](const fnd::Value& v) { values.push_back(v); });
            waitFor(values, c.values.size());
        }
        // Has to stop the test on failure, since the next check forms an iterator that many values
        // past the start.
        ASSERT_GE(values.size(), c.values.size());
        // The stream ends after its events, so the watch connects again and hears them once more.
        EXPECT_EQ(std::vector<fnd::Value>(values.begin(), values.begin() + c.values.size()), c.values);
        const auto requests = service.requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests[0].target, "/RmFtaWx5?pwd=secret");
    }
}

TEST_F(ChangeSignalTest, ARefusedStreamIsTriedAgainAndDeliversNothing) {
    LoopbackHttpServer service([](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::json(R"({"result":"failure","reason":"Device not in the group"})", 403);
    });
    std::vector<fnd::Value> values;
    svc::ChangeSignal node(service.baseUrl(), "RmFtaWx5", "");
    node.observeValue([&](const fnd::Value& v) { values.push_back(v); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Three requests mean the first attempt and two retries. The main loop is not run while
    // waiting here.
    while (service.requests().size() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    node.removeAllObservers();
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_GE(service.requests().size(), 3u);
    EXPECT_TRUE(values.empty());
}

TEST_F(ChangeSignalTest, WritesMergeTheValuesAsOneJsonObject) {
    LoopbackHttpServer service(
        [](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json(R"({"result":"success"})"); });
    svc::ChangeSignal node(service.baseUrl(), "RmFtaWx5", "pwd=secret&deviceId=A");
    node.updateChildValues({{"dev", "1A2B3C4D"}, {"ts", "12/13/26, 4:05:06 PM UTC"}});
    svc::ChangeSignal::waitForWrites();
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "PATCH");
    EXPECT_EQ(requests[0].target, "/RmFtaWx5?pwd=secret&deviceId=A");
    // Compares parsed values, so key order and spacing in the body do not matter.
    EXPECT_EQ(fnd::Value::fromJson(requests[0].body),
              fnd::Value(fnd::ValueDict{{"dev", "1A2B3C4D"}, {"ts", "12/13/26, 4:05:06 PM UTC"}}));
}

}  // namespace
