// Requests no client of ours would send: each gets a clear refusal, and the service goes on.
#include <sys/socket.h>

#include <boost/asio.hpp>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "server/ChangeSignal.h"
#include "server/ConnectionRoster.h"
#include "server/GroupApi.h"
#include "server/GroupStore.h"
#include "server/HttpSession.h"
#include "server/PasswordPool.h"
#include "server/RelayFixture.h"
#include "server/RelayRouter.h"
#include "server/StoreBatch.h"

namespace relaytest {
namespace {

class HttpSessionTest : public RelayFixture {};

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST_F(HttpSessionTest, BadRequestsAreRefusedWithAReason) {
    makeFamily();
    const std::string update = group("Family") + "/update";
    struct Case {
        const char* name;
        std::string method;
        std::string path;
        std::string body;
        long status;
        const char* reason;
    } const cases[] = {
        {"body that is not JSON", "POST", update, "{\"pwd\": ", 400, "Malformed JSON"},
        {"body that is a list", "POST", update, "[1, 2]", 400, "The body must be a JSON object"},
        {"body nested too deeply", "POST", update, "{\"a\": " + nested(8) + "}", 400, "JSON nests too deeply"},
        {"deep nesting of a hostile size", "POST", update, nested(100000), 400, "JSON nests too deeply"},
        {"text holding a NUL", "POST", update,
         R"({"pwd":"secret","deviceId":"dev-A","payloadData":"a\u0000b","uuid":"U","updateType":"Any"})", 400,
         "Missing or invalid field: payloadData"},
        {"body beyond its limit", "POST", update, std::string((1u << 20) + 1, ' '), 413, "Request too large"},
        {"broken escape in the address", "GET", "/sync/v1/group/Fam%2/device?pwd=secret", "", 400, "Malformed address"},
        {"address that is not UTF-8", "GET", "/sync/v1/group/%FF%FE", "", 400, "Malformed address"},
        {"group name with a control character", "GET", "/sync/v1/group/Fam%0Aily", "", 400, "Invalid group name"},
        {"unknown path", "GET", "/sync/v2/anything", "", 404, "No such request"},
        {"known path, other method", "DELETE", update, "", 404, "No such request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult r = client().request(c.method, c.path, c.body);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.contentType, "application/json; charset=utf-8");
        EXPECT_EQ(r.json()["reason"].asString(), c.reason);
    }
    EXPECT_EQ(checkVersion("Family", "secret", "dev-B").json()["result"].asString(), "success");
}

TEST_F(HttpSessionTest, BrokenHttpIsRefusedAndTheConnectionClosed) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* statusLine;
    } const cases[] = {
        {"no request line", "HELLO\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"header beyond its limit",
         "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(relay::HttpSession::kHeaderLimit + 1, 'a') + "\r\n\r\n",
         "HTTP/1.1 431"},
        {"declared body beyond its limit",
         "POST /sync/v1/group/Family/update HTTP/1.1\r\nHost: x\r\nContent-Length: 999999999\r\n\r\n{",
         "HTTP/1.1 413 Payload Too Large"},
        {"target without a leading slash", "GET sync/v1/group/x HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reply = RelayTestClient::rawExchange(server->port(), c.bytes);
        EXPECT_EQ(reply.rfind(c.statusLine, 0), 0u) << reply.substr(0, 200);
        EXPECT_NE(reply.find("charset=utf-8"), std::string::npos);
    }
    EXPECT_EQ(client().get(group("Family")).json()["result"].asString(), "available");
}

TEST_F(HttpSessionTest, KeepAliveConnectionServesRequestsInTurn) {
    const std::string two =
        "GET /sync/v1/group/A HTTP/1.1\r\nHost: x\r\n\r\n"
        "GET /sync/v1/group/B HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    const std::string reply = RelayTestClient::rawExchange(server->port(), two);
    std::size_t count = 0;
    for (std::size_t at = reply.find("\"available\""); at != std::string::npos;
         at = reply.find("\"available\"", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << reply;
}

namespace asio = boost::asio;

// The service's connections on an event loop that runs only when the test runs it, so that a
// connection can be chosen to make room before the service has looked at what its client sent.
class HeldService {
public:
    explicit HeldService(std::size_t bound)
        : roster_(bound),
          strand_(asio::make_strand(io_)),
          store_(data_.path()),
          groups_(store_, signal_, {}),
          batch_(store_, strand_),
          router_({groups_, signal_, batch_, passwords_, strand_}, std::nullopt, std::nullopt),
          acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {}

    // A client connects and sends `bytes`; the service takes the connection in and starts reading
    // it, which takes in what came with it.
    asio::ip::tcp::socket& arrive(const std::string& bytes) {
        clients_.push_back(std::make_unique<asio::ip::tcp::socket>(io_));
        clients_.back()->connect(acceptor_.local_endpoint());
        send(*clients_.back(), bytes);
        relay::HttpSession::serve(acceptor_.accept(), {router_, roster_});
        return *clients_.back();
    }
    static void send(asio::ip::tcp::socket& client, const std::string& bytes) {
        if (!bytes.empty()) asio::write(client, asio::buffer(bytes));
    }
    // Runs the service until it closed the client's connection; answers what it replied.
    std::string replyTo(asio::ip::tcp::socket& client) {
        client.non_blocking(true);
        std::string reply;
        char buffer[4096];
        for (int turns = 0; turns < 6000; ++turns) {  // a minute of quiet at most
            io_.run_one_for(std::chrono::milliseconds(10));
            boost::system::error_code ec;
            const std::size_t n = client.read_some(asio::buffer(buffer), ec);
            if (ec == asio::error::would_block) continue;
            if (ec) return reply;
            reply.append(buffer, n);
        }
        return "still open: " + reply;
    }
    std::size_t connections() const { return roster_.size(); }

private:
    TempDir data_;
    relay::ConnectionRoster roster_;  // outlives the connections the loop still holds
    asio::io_context io_;
    asio::strand<asio::io_context::executor_type> strand_;
    relay::GroupStore store_;
    relay::ChangeSignal signal_;
    relay::GroupApi groups_;
    relay::StoreBatch batch_;
    relay::PasswordPool passwords_;
    relay::RelayRouter router_;
    asio::ip::tcp::acceptor acceptor_;
    std::vector<std::unique_ptr<asio::ip::tcp::socket>> clients_;
};

// The service holds two connections. A device's connection is taken in first; two strangers that
// send the start of a request line and no more come after it, so the device's is the one chosen to
// make room before the service has read a byte of it. A device's request that came by then is
// answered, and a stranger goes in its place; a stranger chosen alike is closed.
TEST(ConnectionChosenToMakeRoomTest, StaysWhenItsRequestHasComeAndGoesWhenItHasNot) {
    const std::string request = "GET /sync/v1/group/Family HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    const std::string stranger = "GET /sync/v1/group/Family HTTP/1.1\r\n";
    struct Case {
        const char* name;
        std::string sentBeforeTakenIn;
        std::string sentAfterTakenIn;
        bool answered;
    } const cases[] = {
        {"its request sent with its connection", request, "", true},
        {"its request sent after the service took it in", "", request, true},
        {"a stranger's start of a request", stranger, "", false},
        {"a stranger's start of a request, sent after", "", stranger, false},
        {"a stranger sending nothing", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldService service(2);
        auto& first = service.arrive(c.sentBeforeTakenIn);
        HeldService::send(first, c.sentAfterTakenIn);  // unread: the test's loop has not run
        auto& second = service.arrive(stranger);
        service.arrive(stranger);

        const std::string reply = service.replyTo(first);
        if (c.answered) {
            EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply.substr(0, 300);
            EXPECT_NE(reply.find("\"available\""), std::string::npos) << reply;
            EXPECT_EQ(service.replyTo(second), "");  // the stalest stranger made room
        } else {
            EXPECT_EQ(reply, "");
        }
        EXPECT_LE(service.connections(), 2u);
    }
}

// A body only has to keep moving: an upload that takes longer in all than the idle time-out passes
// while each piece follows the last within it; one that stops is closed.
class IdleTimeoutTest : public RelayFixture {
protected:
    void configure(relay::RelayOptions& o) override { o.idleTimeout = 1; }

    // Sends the header at once and the body in `pieces` pieces, `gap` apart, the last `withheld` bytes
    // never; answers what came back until the service closed the connection (or 10 seconds passed).
    std::string slowUpload(int pieces, std::chrono::milliseconds gap, std::size_t withheld) {
        const std::string body = fnd::Value(fnd::ValueDict{{"groupName", "Family"},
                                                           {"pwd", "secret"},
                                                           {"deviceId", "dev-A"},
                                                           {"payloadData", std::string(5000, 'p')},
                                                           {"uuid", "U-slow"},
                                                           {"updateType", "Any"}})
                                     .toJson();
        namespace asio = boost::asio;
        asio::io_context io;
        asio::ip::tcp::socket socket(io);
        socket.connect({asio::ip::make_address("127.0.0.1"), server->port()});
        asio::write(socket, asio::buffer("POST /sync/v1/group/Family/update HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n"));
        const std::size_t sent = body.size() - withheld;
        for (int i = 0; i < pieces; ++i) {
            const std::size_t from = sent * i / pieces, to = sent * (i + 1) / pieces;
            asio::write(socket, asio::buffer(body.data() + from, to - from));
            std::this_thread::sleep_for(gap);  // the client's own pace
        }
        const timeval bound{10, 0};
        ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        std::string reply;
        char buffer[4096];
        boost::system::error_code ec;
        while (!ec) reply.append(buffer, socket.read_some(asio::buffer(buffer), ec));
        return ec == asio::error::eof || ec == asio::error::connection_reset ? reply : "still open: " + reply;
    }
};

TEST_F(IdleTimeoutTest, ASlowButMovingUploadPassesAndAStalledOneIsClosed) {
    makeFamily();
    const std::string moving = slowUpload(25, std::chrono::milliseconds(100), 0);
    EXPECT_EQ(moving.rfind("HTTP/1.1 200", 0), 0u) << moving.substr(0, 300);
    EXPECT_NE(moving.find("\"success\""), std::string::npos);

    const std::string stalled = slowUpload(1, std::chrono::milliseconds(0), 100);
    EXPECT_EQ(stalled, "");
    const fnd::Value stored = download("Family", "secret", "dev-B", 0).json();
    ASSERT_NE(stored.list(), nullptr);
    EXPECT_EQ(stored.list()->size(), 1u);  // the moving one alone
}

}  // namespace
}  // namespace relaytest
