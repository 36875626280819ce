#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/TemporaryFolder.h"
#include "Platform/services/HTTPServer.h"
#include "support/LoopbackClient.h"

namespace {

using namespace std::chrono_literals;
using testenv::LoopbackClient;

// Holds whoever waits on it until it is opened; it opens at the latest when it goes.
class Gate {
public:
    Gate() = default;
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    ~Gate() { open(); }
    void open() {
        if (!opened_.exchange(true)) promise_.set_value();
    }
    void wait() const { future_.wait(); }
    bool openedWithin(std::chrono::seconds guard) const { return future_.wait_for(guard) == std::future_status::ready; }

private:
    std::promise<void> promise_;
    std::shared_future<void> future_ = promise_.get_future().share();
    std::atomic<bool> opened_ = false;
};

// The connections the server holds now.
std::atomic<int> openConnections{0};

// Takes every body and answers "ok", or the file large.bin of the folder it serves as /large.
class Sink : public svc::HTTPConnection {
public:
    explicit Sink(std::string root) : root_(std::move(root)) { ++openConnections; }
    ~Sink() override { --openConnections; }
    bool supportsPOST(const std::string&, std::uint64_t) override { return true; }
    std::optional<svc::HTTPResponse> httpResponseForURI(const std::string& path) override {
        if (path == "/large") return svc::HTTPResponse::file(largeFile(root_));
        return svc::HTTPResponse::page("ok");
    }
    static std::string largeFile(const std::string& root) { return fnd::Files::join(root, "large.bin"); }

private:
    std::string root_;
};

constexpr std::size_t kLargeBytes = 16u << 20;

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
        options.documentRoot = root.path();
        options.accessCode = "c0de";
        ASSERT_TRUE(server.start(options));
    }
    int port() const { return server.port(); }
    // Runs the main run loop, which makes the answers, until `done` holds; false after `guard`.
    static bool runUntil(const std::function<bool()>& done, std::chrono::seconds guard = 20s) {
        const auto end = std::chrono::steady_clock::now() + guard;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            fnd::RunLoop::main().runUntilIdle();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    static bool allClosed() { return openConnections == 0; }
    // Small times, so that a transfer outlasts the time a request may take within a second.
    static svc::HTTPServer::Options transferOptions() {
        // The idle period is long beside the pauses of a transfer that keeps moving, so a busy
        // machine that holds up either end for a while does not cut it; a trickle moves less than
        // half the rule's bytes in each period.
        return {.readTimeout = 200ms, .transfer = {.idle = 3s, .minBytes = 64 * 1024}, .idleTimeout = 200ms};
    }
    // The status line of what the server answered the client.
    static std::string statusLine(const LoopbackClient& client) {
        return client.received().substr(0, client.received().find("\r\n"));
    }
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
        return statusLine(client);
    }

    // What the server serves, removed with the test.
    const fnd::TemporaryFolder root{"http-server"};
    // Runs on the server's thread as it takes each connection in, when set before serve().
    std::function<void()> onConnection;
    svc::HTTPServer server{[this] {
        if (onConnection) onConnection();
        return std::make_unique<Sink>(root.path());
    }};
};

// A request header that trickles in has a time limit as a whole; a connection that never shows the
// code is closed after the stranger time-out.
TEST_F(HTTPServerTest, ARequestHeaderHasATimeLimitAsAWhole) {
    serve({.maxStrangers = 8, .strangerTimeout = 300ms, .readTimeout = 300ms, .idleTimeout = 300ms});
    LoopbackClient idle(port());
    LoopbackClient trickledHeader(port());
    std::atomic<bool> done = false;
    std::thread trickle([&] {
        for (const char c : std::string("GET /c0de/ HTTP/1.1\r\nHost: x\r\nX-Slow: "))
            if (!done && trickledHeader.send(std::string(1, c))) std::this_thread::sleep_for(20ms);
        while (!done && trickledHeader.send("x")) std::this_thread::sleep_for(20ms);
    });
    EXPECT_TRUE(trickledHeader.closedWithin(5s));
    done = true;
    trickle.join();
    EXPECT_TRUE(idle.closedWithin(5s));
}

// A download goes on as long as its reader keeps taking it, far beyond the time a request may take;
// a reader that stops, or takes less than the rule's bytes in each idle period, is cut.
TEST_F(HTTPServerTest, ADownloadLastsAsLongAsItsReaderKeepsTakingIt) {
    ASSERT_TRUE(fnd::Files::writeAtomically(Sink::largeFile(root.path()), std::string(kLargeBytes, 'd')));
    serve(transferOptions());
    struct Reader {
        const char* name;
        std::size_t burst;  // read at once, then a pause; 0: reads nothing
        std::chrono::milliseconds pause;
        bool whole;
    };
    const Reader readers[] = {
        {"keeps moving, pausing well within the idle time", 2u << 20, 100ms, true},
        {"trickles less than the rule asks", 1024, 100ms, false},
        {"stops", 0, 0ms, false},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(runUntil(allClosed));
        LoopbackClient client(port(), 64 * 1024);
        ASSERT_TRUE(runUntil([] { return !allClosed(); }));
        ASSERT_TRUE(client.send("GET /c0de/large HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
        std::atomic<bool> stopped = r.burst == 0;
        std::thread reader([&] {
            while (!stopped && client.receive(r.burst) == r.burst) {
                if (!r.whole && allClosed()) break;
                std::this_thread::sleep_for(r.pause);
            }
            stopped = true;
        });
        ASSERT_TRUE(runUntil([&] { return stopped && (r.whole || allClosed()); }));
        reader.join();
        client.receive(kLargeBytes * 2, 2s);  // what the system still held for it
        const auto body = client.received().size() - client.received().find("\r\n\r\n") - 4;
        if (r.whole)
            EXPECT_EQ(body, kLargeBytes);
        else
            EXPECT_LT(body, kLargeBytes) << "cut before the end";
    }
}

// An upload likewise: a writer that keeps sending is answered, one that stops or trickles is cut.
TEST_F(HTTPServerTest, AnUploadLastsAsLongAsItsWriterKeepsSending) {
    serve(transferOptions());
    constexpr std::size_t kBody = 2u << 20;
    struct Writer {
        const char* name;
        std::size_t burst;  // sent at once, then a pause
        std::chrono::milliseconds pause;
        std::size_t upTo;  // then it stops
        bool answered;
    };
    const Writer writers[] = {
        {"keeps moving, pausing well within the idle time", 256u << 10, 100ms, kBody, true},
        {"trickles less than the rule asks", 1024, 100ms, kBody, false},
        {"stops", 64u << 10, 0ms, 64u << 10, false},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        ASSERT_TRUE(runUntil(allClosed));
        LoopbackClient client(port());
        ASSERT_TRUE(runUntil([] { return !allClosed(); }));
        ASSERT_TRUE(client.send("POST /c0de/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                                std::to_string(kBody) + "\r\n\r\n"));
        std::atomic<bool> done = false;
        std::thread writer([&] {
            for (std::size_t sent = 0; sent < w.upTo && !allClosed() && client.send(std::string(w.burst, 'u'));
                 sent += w.burst)
                std::this_thread::sleep_for(w.pause);
            done = true;
        });
        ASSERT_TRUE(runUntil([&] { return done && (w.answered || allClosed()); }));
        writer.join();
        client.closedWithin(5s);
        EXPECT_EQ(client.received().rfind("HTTP/1.1 200 OK", 0) == 0, w.answered) << client.received();
    }
}

// Connections that show the code have their own number; strangers never take one of them, and one
// more than that number is told the server is busy.
TEST_F(HTTPServerTest, OnlyThoseWhoShowTheCodeCountAgainstTheConnections) {
    serve({.maxConnections = 2, .maxStrangers = 4, .strangerChance = 0ms});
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

// The person's connection, open before strangers from many addresses crowd in, is never closed to
// make room for them before it could show the code; the strangers stay as few as they may be, those
// beyond being closed as they come.
TEST_F(HTTPServerTest, EveryNewConnectionHasItsChanceToShowTheCode) {
    serve({.maxStrangers = 8, .strangerChance = 30s, .strangerTimeout = 30s});
    LoopbackClient person(port());
    std::vector<std::unique_ptr<LoopbackClient>> strangers;
    for (int i = 0; i < 40; ++i)
        strangers.push_back(std::make_unique<LoopbackClient>(port(), 0, "127.0.0." + std::to_string(2 + i)));
    for (std::size_t i = 7; i < strangers.size(); ++i) EXPECT_TRUE(strangers[i]->closedWithin(5s)) << i;
    EXPECT_FALSE(strangers[0]->closedWithin(0ms));
    EXPECT_EQ(openConnections, 8);
    ASSERT_TRUE(person.send("GET /c0de/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    ASSERT_TRUE(runUntil([&] { return person.closedWithin(1ms); }));
    EXPECT_EQ(statusLine(person), "HTTP/1.1 200 OK");
}

// Strangers younger than their chance fill the server. A newcomer whose request came with its
// connection still gets in, in place of the oldest stranger; one whose request guesses the code is
// closed unanswered, and the strangers stay as many as they may be.
TEST_F(HTTPServerTest, ANewcomerThatAlreadyShowsTheCodeGetsInAmongYoungStrangers) {
    // Kept by the server's hook, which may still run after the test's own locals have gone.
    struct Gates {
        Gate full, resume;
        int taken = 0;  // on the server's thread
    };
    const auto gates = std::make_shared<Gates>();
    Gate& full = gates->full;
    Gate& resume = gates->resume;
    onConnection = [gates] {
        if (++gates->taken != 8) return;
        // The server takes no further connection until the newcomers have sent their requests.
        gates->full.open();
        gates->resume.wait();
    };
    const std::unique_ptr<Gate, void (*)(Gate*)> resumeAtTheEnd(&resume, [](Gate* gate) { gate->open(); });
    serve({.maxStrangers = 8, .strangerChance = 30s, .strangerTimeout = 30s});
    std::vector<std::unique_ptr<LoopbackClient>> strangers;
    for (int i = 0; i < 8; ++i)
        strangers.push_back(std::make_unique<LoopbackClient>(port(), 0, "127.0.0." + std::to_string(2 + i)));
    ASSERT_TRUE(full.openedWithin(20s));
    LoopbackClient guesser(port(), 0, "127.0.0.30");
    ASSERT_TRUE(guesser.send("GET /guess/ HTTP/1.1\r\nHost: x\r\n\r\n"));
    LoopbackClient person(port(), 0, "127.0.0.31");
    ASSERT_TRUE(person.send("GET /c0de/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    resume.open();

    ASSERT_TRUE(runUntil([&] { return person.closedWithin(1ms); }));
    EXPECT_EQ(statusLine(person), "HTTP/1.1 200 OK");
    EXPECT_TRUE(guesser.closedWithin(5s));
    EXPECT_EQ(guesser.received(), "");
    EXPECT_TRUE(strangers[0]->closedWithin(5s));
    for (std::size_t i = 1; i < strangers.size(); ++i) EXPECT_FALSE(strangers[i]->closedWithin(0ms)) << i;
}

}  // namespace
