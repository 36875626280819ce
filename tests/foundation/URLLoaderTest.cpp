#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Platform/foundation/URLConnections.h"
#include "Platform/foundation/URLLoader.h"
#include "support/LoopbackListener.h"

namespace {

// Sun, 06 Nov 1994 08:49:37 GMT, as the three forms of an HTTP date write it.
constexpr double kDate = 784111777;

struct RetryAfterCase {
    const char* name;
    std::string value;
    double now;
    std::optional<double> seconds;
};

TEST(URLLoader, RetryAfterNamesWholeSecondsOrADateAndNothingElse) {
    const RetryAfterCase cases[] = {
        {"seconds", "120", kDate, 120},
        {"no seconds", "0", kDate, 0},
        {"padded", " 7\t", kDate, 7},
        {"a day", "99999", kDate, 99999},
        {"more digits than a double holds", std::string(400, '9'), kDate, std::numeric_limits<double>::max()},
        {"date", "Sun, 06 Nov 1994 08:49:37 GMT", kDate - 30.5, 30.5},
        {"obsolete date", "Sunday, 06-Nov-94 08:49:37 GMT", kDate - 30, 30},
        {"asctime date", "Sun Nov  6 08:49:37 1994", kDate - 30, 30},
        {"date gone by", "Sun, 06 Nov 1994 08:49:37 GMT", kDate + 100, 0},
        {"negative", "-5", kDate, std::nullopt},
        {"fraction", "1.5", kDate, std::nullopt},
        {"words", "garbage", kDate, std::nullopt},
        {"seconds and words", "12 garbage", kDate, std::nullopt},
        {"empty", "", kDate, std::nullopt},
        {"blank", "  ", kDate, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fnd::URLLoader::retryAfterSeconds(c.value, c.now), c.seconds);
    }
}

// With an idle time a request has no deadline as a whole: an answer that keeps coming is read
// whole, however long it takes, and one that stops for longer than the idle time ends the request.
TEST(URLLoader, AnIdleTimeEndsARequestThatStopsNotOneThatKeepsComing) {
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        std::chrono::milliseconds first, gap;  // before the body's first byte, before each other
        bool answered;
    };
    // Each pause is far from the idle time on its side, so a busy machine cannot turn one case into the other.
    const Case cases[] = {{"keeps coming, for longer than its time-out", 250ms, 250ms, true},
                          {"stops after its head for longer than the idle time", 5000ms, 0ms, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::LoopbackListener server([&](int fd) {
            std::string request;
            char buffer[1024];
            for (ssize_t n;
                 request.find("\r\n\r\n") == std::string::npos && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                request.append(buffer, static_cast<std::size_t>(n));
            testenv::LoopbackListener::writeAll(fd,
                                                "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\n");
            for (int i = 0; i < 6; ++i) {
                std::this_thread::sleep_for(i == 0 ? c.first : c.gap);
                if (::send(fd, "x", 1, MSG_NOSIGNAL) != 1) break;
            }
            ::close(fd);
        });
        fnd::URLRequest request;
        request.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
        request.timeoutSeconds = 0.5;  // not used with an idle time
        request.idleSeconds = 2;
        const auto response = fnd::URLLoader::load(request);
        EXPECT_EQ(response.has_value(), c.answered);
        if (response) {
            EXPECT_EQ(response->body, "xxxxxx");
        }
    }
}

// Requests that name the same kept connections go on one connection, one after the other; without
// them each opens its own and closes it.
TEST(URLLoader, RequestsSharingKeptConnectionsGoOnOne) {
    std::atomic<int> accepted{0};
    // Answers every request on a connection until the client closes it.
    testenv::LoopbackListener server([&](int fd) {
        ++accepted;
        std::string read;
        char buffer[1024];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
            read.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = read.find("\r\n\r\n")) != std::string::npos;) {
                read.erase(0, end + 4);
                testenv::LoopbackListener::writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
            }
        }
        ::close(fd);
    });
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "kept" : "each its own");
        accepted = 0;
        const auto connections = kept ? std::make_shared<fnd::URLConnections>() : nullptr;
        for (int i = 0; i < 5; ++i) {
            fnd::URLRequest request;
            request.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/" + std::to_string(i);
            request.timeoutSeconds = 30;
            request.connections = connections;
            const auto response = fnd::URLLoader::load(request);
            ASSERT_TRUE(response);
            EXPECT_EQ(response->body, "ok");
        }
        EXPECT_EQ(accepted, kept ? 1 : 5);
    }
}

}  // namespace
