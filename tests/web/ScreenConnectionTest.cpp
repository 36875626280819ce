/*
 * Talks to a served screen over raw sockets, to pin down when the server answers before a request
 * is complete and when it closes the connection. The helpers build request text, RawConnection
 * sends it, and the tests compare the status line that comes back and whether the socket was
 * closed. Incomplete requests are deliberate: an answer to one proves that the server did not wait
 * for the rest.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "Platform/foundation/RunLoop.h"
#include "Platform/web/ScreenConnection.h"
#include "ScreenTestSupport.h"

using namespace screentest;

namespace {

constexpr std::uint64_t k16MB = 16 * 1024 * 1024;

// Only the header: it announces 16 MB, and the caller decides how much of that body to send.
std::string uploadHead(const std::string& target, unsigned short port) {
    return head("POST", target, port, "Content-Type: image/png\r\nContent-Length: " + std::to_string(k16MB) + "\r\n");
}

// Without a line end, find gives npos and the whole text comes back, so a client that saw nothing
// yields an empty line.
std::string statusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

}  // namespace

class ScreenConnectionTest : public ServedScreenTest {};

// 30 connections that hold back the last byte of 16 MB bodies once grew the app by 480 MB: the
// bodies were read before anyone was asked for the token.
TEST_F(ScreenConnectionTest, RefusesARequestOnItsHeaderWithoutReadingItsBody) {
    // 256 KB of the announced 16 MB: the body never completes, so the answers below can only rest
    // on the header.
    const std::string someBody(256 * 1024, 'x');
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 30; ++i) {
        held.push_back(std::make_unique<RawConnection>(port()));
        held.back()->send(uploadHead("/" + std::string(32, 'a') + "/upload", port()) + someBody);
    }
    // Sent to path("event"), so it is refused for its size with 413 and not with the 403 of the
    // others.
    auto tooLarge = std::make_unique<RawConnection>(port());
    tooLarge->send(head("POST", path("event"), port(), "Content-Length: " + std::to_string(k16MB) + "\r\n") + someBody);

    EXPECT_EQ(request(port(), "GET", path("state")).status, 200);  // others are served meanwhile
    for (auto& connection : held) {
        EXPECT_EQ(statusLine(connection->readUntil("\r\n\r\n")), "HTTP/1.1 403 Forbidden");
        EXPECT_TRUE(connection->closedWithin());
    }
    EXPECT_EQ(statusLine(tooLarge->readUntil("\r\n\r\n")), "HTTP/1.1 413 Payload Too Large");
    EXPECT_TRUE(tooLarge->closedWithin());
}

TEST_F(ScreenConnectionTest, AnswersWhatItCannotReadAndCloses) {
    // The chunk size is in hexadecimal: 100000 is 1 MB, so two chunks carry 2 MB. The closing
    // chunk of size 0 is never sent, so the 413 has to come while the body is still arriving.
    const std::string chunk = "100000\r\n" + std::string(0x100000, ' ') + "\r\n";
    struct Case {
        const char* name;
        std::string sent;
        std::string answer;
    } cases[] = {
        {"no HTTP", "\x01\x02 hello\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"a header beyond 16 KB", head("GET", path("state"), port(), "X-Pad: " + std::string(20000, 'x') + "\r\n"),
         "HTTP/1.1 400 Bad Request"},
        {"a chunked event beyond its limit",
         head("POST", path("event"), port(), "Transfer-Encoding: chunked\r\n") + chunk + chunk,
         "HTTP/1.1 413 Payload Too Large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection client(port());
        client.send(c.sent);
        EXPECT_EQ(statusLine(client.readUntil("\r\n\r\n")), c.answer);
        EXPECT_TRUE(client.closedWithin());
    }
}

TEST_F(ScreenConnectionTest, ClosesConnectionsThatStallOrIdle) {
    const auto shortly = std::chrono::milliseconds(150);
    const auto long_ = std::chrono::milliseconds(60000);
    struct Case {
        const char* name;
        // Each row makes one limit 150 ms and the other 60 s, so a close within the 3 s wait can
        // only come from the short one.
        std::chrono::milliseconds read, idle;
        // A function, because the token and port are read only after serve() has run for the row.
        std::function<std::string(const std::string& token, unsigned short port)> sent;
        std::string answer;  // the status line the client sees before the close, if any
    } cases[] = {
        {"a connection that never asks", long_, shortly, [](auto&, auto) { return std::string(); }, ""},
        {"a header that never ends", shortly, long_,
         [](auto& token, auto port) { return head("GET", "/" + token + "/state", port).substr(0, 30); }, ""},
        {"a body that stops", shortly, long_,
         [](auto& token, auto port) {
             // Promises 100 bytes and sends 8, so the server is left waiting in the middle of the
             // body.
             return head("POST", "/" + token + "/event", port, "Content-Length: 100\r\n") + R"({"type":)";
         },
         ""},
        {"a kept connection after its answers", long_, shortly,
         [](auto& token, auto port) {
             // Two requests in one send: the second is already waiting when the first is answered,
             // and the idle time counts after both.
             return head("GET", "/" + token + "/state", port) + head("GET", "/" + token + "/", port);
         },
         "HTTP/1.1 200 OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve({.readTimeout = c.read, .idleTimeout = c.idle, .transfer = {.idle = c.read}});
        RawConnection client(port());
        client.send(c.sent(server->token(), port()));
        const std::string seen = client.readUntil({}, 3s);
        EXPECT_TRUE(client.closed());
        EXPECT_EQ(statusLine(seen), c.answer);
        if (!c.answer.empty()) {
            // The first answer starts at 0, so a last match further on is a second status line.
            // The check of the status line above already rules out a text without any match.
            EXPECT_NE(seen.rfind(c.answer), 0u) << "both requests answered";
        }
    }
}

TEST_F(ScreenConnectionTest, TheEventStreamOutlivesTheIdleTimeOut) {
    serve({.idleTimeout = std::chrono::milliseconds(100)});
    RawConnection page(port());
    page.send(head("GET", path("events"), port()));
    // Reads the first event up to its blank line, so that the next read can only end on a later
    // one.
    EXPECT_NE(page.readUntil("\n\n").find("Checking"), std::string::npos);

    // Five times the idle limit passes with nothing to send.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    rows->rows.push_back("Holiday");
    rows->tableView()->reloadData();
    // Runs what the reload left on the main loop before the read waits for its event.
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_NE(page.readUntil("\n\n").find("Holiday"), std::string::npos);
    EXPECT_FALSE(page.closed());
}
