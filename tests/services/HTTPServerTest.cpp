#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Platform/foundation/RunLoop.h"
#include "Platform/services/HTTPServer.h"
#include "support/LoopbackClient.h"

namespace {

using namespace std::chrono_literals;
using testenv::LoopbackClient;

// Takes every body and answers "ok".
class Sink : public svc::HTTPConnection {
public:
    bool supportsPOST(const std::string&, std::uint64_t) override { return true; }
    std::optional<svc::HTTPResponse> httpResponseForURI(const std::string&) override {
        return svc::HTTPResponse::page("ok");
    }
};

class HTTPServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fnd::RunLoop::main().reset();
        fnd::RunLoop::main().adoptCurrentThread();
    }
    void TearDown() override {
        server.stop();
        fnd::RunLoop::main().reset();
    }

    void serve(svc::HTTPServer::Options options) {
        options.documentRoot = ::testing::TempDir();
        options.accessCode = "c0de";
        ASSERT_TRUE(server.start(options));
    }
    int port() const { return server.port(); }
    static std::string post(std::size_t length) {
        return "POST /c0de/ HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
    }
    // A whole GET with the code, its answer made on this (the main) thread; the status line.
    std::string get() {
        LoopbackClient client(port());
        client.send("GET /c0de/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        std::atomic<bool> answered = false;
        std::thread reader([&] {
            client.closedWithin(5s);
            answered = true;
        });
        while (!answered) {
            fnd::RunLoop::main().runUntilIdle();
            std::this_thread::sleep_for(1ms);
        }
        reader.join();
        return client.received().substr(0, client.received().find("\r\n"));
    }

    svc::HTTPServer server{[] { return std::make_unique<Sink>(); }};
};

// A body that trickles in, one byte at a time well within the read time-out each, is cut off at the
// time its length allows; a request that never shows the code is closed after the stranger time-out.
TEST_F(HTTPServerTest, EveryRequestHasATimeLimitAsAWhole) {
    serve({.maxStrangers = 8,
           .strangerTimeout = 300ms,
           .readTimeout = 300ms,
           .minBodyBytesPerSecond = 100,
           .idleTimeout = 300ms});
    LoopbackClient idle(port());
    LoopbackClient trickledHeader(port());
    trickledHeader.send("GET /c0");
    LoopbackClient slow(port());
    ASSERT_TRUE(slow.send(post(100)));  // 0.3 s and 1 s for its 100 bytes
    std::atomic<bool> done = false;
    int sent = 0;
    std::thread trickle([&] {
        while (!done && sent < 100 && slow.send("x")) {
            ++sent;
            std::this_thread::sleep_for(100ms);
        }
    });
    EXPECT_TRUE(slow.closedWithin(5s));
    done = true;
    trickle.join();
    EXPECT_LT(sent, 100) << "closed before its body was whole";
    EXPECT_TRUE(idle.closedWithin(5s));
    EXPECT_TRUE(trickledHeader.closedWithin(5s));
}

// Connections that show the code have their own number; strangers never take one of them, and one
// more than that number is told the server is busy.
TEST_F(HTTPServerTest, OnlyThoseWhoShowTheCodeCountAgainstTheConnections) {
    serve({.maxConnections = 2, .maxStrangers = 4});
    std::vector<std::unique_ptr<LoopbackClient>> strangers;
    for (int i = 0; i < 20; ++i) strangers.push_back(std::make_unique<LoopbackClient>(port()));
    EXPECT_EQ(get(), "HTTP/1.1 200 OK");
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(strangers[i]->closedWithin(5s)) << "made room: " << i;

    LoopbackClient first(port()), second(port());
    ASSERT_TRUE(first.send(post(10)));
    ASSERT_TRUE(second.send(post(10)));
    EXPECT_FALSE(second.closedWithin(200ms)) << "the second holds its place";
    EXPECT_EQ(get(), "HTTP/1.1 503 Service Unavailable");
}

}  // namespace
