// The service as a whole: the program an operator runs, its restart, and HTTPS.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "Platform/foundation/Files.h"
#include "server/HttpSession.h"
#include "server/RelayFixture.h"
#include "server/RelayProcess.h"
#include "server/RelayServer.h"
#include "wire/GroupDigest.h"

namespace relaytest {
namespace {

std::string fixture(const char* name) { return std::string(BRIVANE_FIXTURES) + "/server/" + name; }

// The digest covers the name, the password and the device id, so it must be computed anew for each
// device. The joins below take theirs from here too.
fnd::Value creation(const std::string& name, const std::string& pwd, const std::string& deviceId) {
    return fnd::ValueDict{{"groupName", name},
                          {"pwd", pwd},
                          {"deviceId", deviceId},
                          {"deviceName", "Tablet"},
                          {"passwordEmail", "family@example.org"},
                          {"digest", wire::GroupDigest::compute(name, pwd, deviceId, wire::GroupDigest::key())},
                          {"myVersion", "4.2"}};
}

// Two processes run one after the other on the same folder, so whatever the second one knows of
// the group, its device or the upload can only come from disk.
TEST(RelayServerProgramTest, KeepsItsDataAcrossARestart) {
    TempDir data;
    const fnd::Value upload =
        fnd::ValueDict{{"groupName", "Family"}, {"pwd", "secret"},
                       {"deviceId", "dev-A"},   {"payloadData", "eJyrVgpKLS7NKVGyUlAqzy_KTlGqBQA-VQZi"},
                       {"uuid", "U-1"},         {"updateType", "Any"}};
    {
        // Port 0 lets the system pick a free port, so the address is known only from the
        // "listening on" line, and the second process needs a client of its own.
        RelayProcess first({"--port", "0", "--data", data.path()});
        const std::string url = first.waitUntilListening();
        ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
        RelayTestClient client(url);
        ASSERT_EQ(client.post("/sync/v1/group/", creation("Family", "secret", "dev-A")).json()["result"].asString(),
                  "success");
        ASSERT_EQ(client.post("/sync/v1/group/Family/update", upload).json()["result"].asString(), "success");
        // Stopping here rather than in the destructor lets the exit status be checked, and the
        // first process has ended before the second opens the folder.
        EXPECT_EQ(first.stop(), 0);
    }
    RelayProcess second({"--port", "0", "--data", data.path()});
    RelayTestClient client(second.waitUntilListening());
    // The name counts as taken although this process never saw the group created.
    EXPECT_EQ(client.get("/sync/v1/group/Family").json()["result"].asString(), "unavailable");
    // The upload sent again after the restart is known by its uuid.
    EXPECT_EQ(client.post("/sync/v1/group/Family/update", upload).json()["result"].asString(), "success");
    const fnd::Value join = fnd::ValueDict{{"groupName", "Family"},
                                           {"pwd", "secret"},
                                           {"deviceId", "dev-B"},
                                           {"deviceName", "Phone"},
                                           {"digest", creation("Family", "secret", "dev-B")["digest"]},
                                           {"myVersion", "4.2"}};
    ASSERT_EQ(client.post("/sync/v1/group/Family/device/", join).json()["result"].asString(), "success");
    // A single entry with number 1 shows that the repeated upload was not stored twice. dev-B
    // joined after the upload and still gets it, because it asks from 0.
    EXPECT_EQ(client.get("/sync/v1/group/Family/update?pwd=secret&deviceId=dev-B&lastUpdateSeq=0").json(),
              fnd::Value(fnd::ValueList{fnd::ValueList{1, upload["payloadData"]}}));
    EXPECT_EQ(second.stop(), 0);
}

TEST(RelayServerProgramTest, RefusalsAreLoggedOnOneLineWithoutWhatATerminalActsOn) {
    TempDir data;
    RelayProcess relay({"--port", "0", "--data", data.path()});
    const std::string url = relay.waitUntilListening();
    ASSERT_FALSE(url.empty());
    const auto port = static_cast<unsigned short>(std::stoi(url.substr(url.rfind(':') + 1)));
    // The first header value alone is one byte over the limit. The second request announces
    // 999999999 bytes but sends one, so it must be refused by its Content-Length. \xC2\x9B is
    // UTF-8 for the control character U+009B and \xFF is never valid UTF-8; the literal is split
    // there because "31" would otherwise be read as more hex digits. \x1B[2J would clear a
    // terminal, and %0A would start a new log line if it were logged decoded.
    const std::string requests[] = {
        "GET /too-big HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(relay::HttpSession::kHeaderLimit + 1, 'a') +
            "\r\n\r\n",
        "POST /sync/v1/group/Family/update?pwd=secret HTTP/1.1\r\nHost: x\r\nContent-Length: 999999999\r\n\r\n{",
        "GET /sync/v1/group/\xC2\x9B"
        "31m\xFF HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET /sync/v1/group/\x1B[2J HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET /sync/v1/group/Fam%0Aily HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
    };
    // Each request has a connection of its own, and the replies are dropped because only the log
    // is under test.
    for (const std::string& request : requests) RelayTestClient::rawExchange(port, request);
    EXPECT_EQ(relay.stop(), 0);

    // The errors are complete only once the process has ended, so this comes after stop.
    const std::string log = relay.errors();
    for (const char* line : {"GET /too-big: 431\n", "POST /sync/v1/group/Family/update: 413\n",
                             "GET /sync/v1/group/\\u009b31m\\xff: 400\n", "GET /sync/v1/group/Fam%0Aily: 400\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in:\n" << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << "no query is logged";
    for (const char raw : {'\x1B', '\x9B', '\xFF'}) EXPECT_EQ(log.find(raw), std::string::npos) << log;
}

// The files and folders at and below `path` that the group or others may use.
std::vector<std::string> openToOthers(const std::string& path) {
    std::vector<std::string> open;
    // The mask 077 keeps the rights of group and others: 0700 leaves 0, 0755 leaves 055. lstat
    // looks at a link itself rather than its target, and a path it cannot read is passed over.
    const auto check = [&](const std::filesystem::path& p) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) == 0 && (st.st_mode & 077) != 0) open.push_back(p.string());
    };
    // The iterator yields only what lies below the folder, so the folder itself is checked first.
    check(path);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) check(entry.path());
    return open;
}

// The store holds every group's password digest: the data folder and everything the service writes
// in it are the owner's alone, and a folder that others could read is narrowed at the start.
TEST(RelayServerProgramTest, ItsDataFolderIsTheOwnersAlone) {
    TempDir dir;
    const std::string fresh = fnd::Files::join(dir.path(), "fresh");
    const std::string wide = fnd::Files::join(dir.path(), "wide");
    ASSERT_TRUE(fnd::Files::createDirectory(wide));
    ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::join(wide, "notes.txt"), "left by hand"));
    // The modes are set outright, so the case does not depend on the umask or on how the two were
    // created.
    ASSERT_EQ(::chmod(wide.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(fnd::Files::join(wide, "notes.txt").c_str(), 0644), 0);
    // The service has to create fresh itself, while wide is already there with a file it did not
    // write.
    for (const std::string& data : {fresh, wide}) {
        SCOPED_TRACE(data);
        RelayProcess relay({"--port", "0", "--data", data});
        RelayTestClient client(relay.waitUntilListening());
        ASSERT_EQ(client.post("/sync/v1/group/", creation("Family", "secret", "dev-A")).json()["result"].asString(),
                  "success");
        EXPECT_EQ(relay.stop(), 0);
        EXPECT_TRUE(fnd::Files::exists(fnd::Files::join(data, "relay.db")));
        // For wide this includes notes.txt, so narrowing the folder alone would not be enough.
        EXPECT_EQ(openToOthers(data), std::vector<std::string>{});
        // Both sides are booleans: the warning must appear for wide and must be absent for fresh.
        EXPECT_EQ(relay.errors().find("Others could read the data folder") != std::string::npos, data == wide)
            << relay.errors();
    }
}

// Strangers that connect, send the start of a request and then nothing, coming back whenever the
// service closes them, until the object ends.
class SlowStrangers {
public:
    // Every slot starts at -1, meaning no connection. The thread starts in the body, when all the
    // members it uses have been constructed.
    SlowStrangers(unsigned short port, int count) : port_(port), sockets_(static_cast<std::size_t>(count), -1) {
        thread_ = std::thread([this] { run(); });
    }
    ~SlowStrangers() {
        // The order matters: the thread sees the flag when its round is over, and only after the
        // join may the sockets be closed, since until then the thread may still poll or replace
        // them.
        stop_ = true;
        thread_.join();
        for (int s : sockets_)
            if (s >= 0) ::close(s);
    }
    // How many connections they made so far.
    int arrivals() const { return arrivals_; }

    // A device's request on a connection of its own, whole at the service before any stranger
    // comes after it: the strangers wait while it connects and sends (a client that has sent
    // nothing yet looks like any stranger). Answers the reply's body, "" without a reply.
    std::string deviceRequest(const std::string& method, const std::string& path, const std::string& json) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The bound holds for each receive, so a service that stays silent for 60 seconds ends the
        // wait instead of hanging the test.
        const timeval bound{60, 0};
        ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        const std::string request = method + " " + path +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                    "Content-Length: " +
                                    std::to_string(json.size()) + "\r\nConnection: close\r\n\r\n" + json;
        {
            // The gate covers connecting and sending only. It is released before the reply is
            // read, so strangers keep arriving while the service works on the request.
            const std::lock_guard hold(gate_);
            const sockaddr_in to = service();
            // A send that takes only part of the request counts as a failure too.
            if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 ||
                ::send(s, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
                ::close(s);
                return "";
            }
        }
        std::string reply;
        char piece[4096];
        // The request asks for Connection: close, so the end of the stream marks the end of the
        // reply; an error or the receive bound ends the loop as well.
        for (ssize_t n; (n = ::recv(s, piece, sizeof piece, 0)) > 0;) reply.append(piece, static_cast<std::size_t>(n));
        ::close(s);
        // The body starts after the four bytes of the blank line that ends the headers.
        const auto body = reply.find("\r\n\r\n");
        return body == std::string::npos ? "" : reply.substr(body + 4);
    }

private:
    void run() {
        while (!stop_) {
            for (int& s : sockets_)
                if (s < 0 || closedByPeer(s)) {
                    // The gate is taken for each arrival and not for the whole round, so a
                    // device's request can get in between two strangers.
                    const std::lock_guard hold(gate_);
                    s = arrive(s);
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // pacing the load only
        }
    }
    sockaddr_in service() const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port_);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return to;
    }
    // The poll does not wait. A socket that is ready but yields no byte was closed (0) or reset
    // (-1). If a byte of a reply is there, it is consumed and the socket still counts as open.
    static bool closedByPeer(int s) {
        pollfd p{s, POLLIN, 0};
        char byte;
        return ::poll(&p, 1, 0) == 1 && ::recv(s, &byte, 1, MSG_DONTWAIT) <= 0;
    }
    // Closes the old socket before opening the next, so a slot never holds two descriptors. On
    // failure the slot becomes -1 and is tried again in the next round.
    int arrive(int old) {
        if (old >= 0) ::close(old);
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in to = service();
        // On Linux the send timeout bounds connect as well. The caller holds the gate, so without
        // it one stuck connect could hold up a device's request.
        const timeval wait{1, 0};
        ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
            ::close(s);
            return -1;
        }
        // The blank line that ends the headers is never sent, so the request stays unfinished.
        // sizeof start - 1 leaves out the terminating zero.
        const char start[] = "GET /sync/v1/group/Family HTTP/1.1\r\n";
        [[maybe_unused]] const auto sent = ::send(s, start, sizeof start - 1, MSG_NOSIGNAL);
        // Counts connections made, whether or not the send went through.
        ++arrivals_;
        return s;
    }

    unsigned short port_;
    // Used by the thread alone until it is joined, so it needs no lock.
    std::vector<int> sockets_;
    std::atomic<bool> stop_ = false;
    std::atomic<int> arrivals_ = 0;
    // Held while anyone connects and sends, be it a stranger or a device.
    std::mutex gate_;
    std::thread thread_;
};

// With few descriptors and many more strangers than it can hold, the service closes the strangers
// that made the least progress to take a family's requests, each answered while strangers keep
// coming after it, and its log stays short.
TEST(RelayServerProgramTest, AFamilysChangePassesWhileSlowStrangersWantMoreConnectionsThanItHasDescriptors) {
    TempDir data;
    RelayProcess relay({"--port", "0", "--data", data.path()}, 64);
    const std::string url = relay.waitUntilListening();
    ASSERT_FALSE(url.empty());
    {
        // 150 strangers face a service limited to 64 descriptors, which reports a bound of 32
        // connections. arrivals counts returning strangers too, so the wait ends after 150
        // connections in all.
        SlowStrangers strangers(static_cast<unsigned short>(std::stoi(url.substr(url.rfind(':') + 1))), 150);
        while (strangers.arrivals() < 150) std::this_thread::yield();
        // The body is wrapped in an HttpResult only to use its json(); the 200 is a filler and not
        // the service's status. A body that does not parse becomes an empty Value, which fails the
        // checks below.
        const auto ask = [&](const std::string& method, const std::string& path, const fnd::Value& body) {
            return HttpResult{200, "", strangers.deviceRequest(method, path, body.isNull() ? "" : body.toJson())}
                .json();
        };

        ASSERT_EQ(ask("POST", "/sync/v1/group/", creation("Family", "secret", "dev-A"))["result"].asString(),
                  "success");
        fnd::Value join = creation("Family", "secret", "dev-B");
        // A join is a creation without the email address.
        join.dict()->erase("passwordEmail");
        ASSERT_EQ(ask("POST", "/sync/v1/group/Family/device/", join)["result"].asString(), "success");
        const fnd::Value upload =
            fnd::ValueDict{{"groupName", "Family"},           {"pwd", "secret"}, {"deviceId", "dev-A"},
                           {"payloadData", "eJyrVgYAAHUAdQ"}, {"uuid", "U-1"},   {"updateType", "Any"}};
        ASSERT_EQ(ask("POST", "/sync/v1/group/Family/update", upload)["result"].asString(), "success");
        const fnd::Value expected = fnd::ValueList{fnd::ValueList{1, "eJyrVgYAAHUAdQ"}};
        EXPECT_EQ(ask("GET", "/sync/v1/group/Family/update?pwd=secret&deviceId=dev-B&lastUpdateSeq=0", {}), expected);
    }
    // The strangers are gone by now, since their block has ended.
    EXPECT_EQ(relay.stop(), 0);
    // Refusals of the strangers' cut requests are logged one by one as ever; the shortage only now and then.
    const std::string log = relay.errors();
    std::size_t shortageLines = 0;
    for (std::size_t at = log.find("Accepting a connection failed"); at != std::string::npos;
         at = log.find("Accepting a connection failed", at + 1))
        ++shortageLines;
    EXPECT_LE(shortageLines, 3u) << log.substr(0, 2000);
    EXPECT_NE(log.find("Connections at their bound of 32"), std::string::npos) << log.substr(0, 2000);
    // 64u << 10 is 65536 bytes.
    EXPECT_LT(log.size(), 64u << 10);
}

// A malformed argument ends with status 2; a well-formed one whose file or folder cannot be used
// ends with status 1.
TEST(RelayServerProgramTest, RefusesToStartOnWrongSettings) {
    TempDir dir;
    const std::string badRates = fnd::Files::join(dir.path(), "rates.txt");
    // "one" is not a number, so the first line of the table is already wrong.
    fnd::Files::writeAtomically(badRates, "EUR USD one\n");
    const std::string data = fnd::Files::join(dir.path(), "data");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string error;
    } const cases[] = {
        {{"--port", "x"}, 2, "brivane-sync: --port takes a number from 0 to 65535"},
        {{"--data", data, "--port", "0", "--rates", badRates},
         1,
         "brivane-sync: --rates " + badRates + ": line 1 is not \"FROM TO RATE\" with a positive rate"},
        {{"--data", data, "--port", "0", "--site-data", dir.path() + "/none"},
         1,
         "brivane-sync: --site-data " + dir.path() + "/none is not a folder"},
        {{"--data", data, "--port", "0", "--cert", dir.path() + "/none.pem", "--key", fixture("relay-key.pem")},
         1,
         "brivane-sync: --cert " + dir.path() + "/none.pem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        RelayProcess process(c.args);
        // wait sends no signal, so the process has to end by itself.
        EXPECT_EQ(process.wait(), c.status);
        // rfind from position 0 tests for a prefix: the message must come first, and more may
        // follow, such as the reason after the certificate's path.
        EXPECT_EQ(process.errors().rfind(c.error, 0), 0u) << process.errors();
    }
}

// Naming both a certificate and its key is all that switches the service to HTTPS.
class RelayServerTlsTest : public RelayFixture {
protected:
    void configure(relay::RelayOptions& o) override {
        o.certFile = fixture("relay-cert.pem");
        o.keyFile = fixture("relay-key.pem");
    }
};

TEST_F(RelayServerTlsTest, ServesHttpsWithTheGivenCertificate) {
    ASSERT_EQ(server->baseUrl().rfind("https://127.0.0.1:", 0), 0u);
    RelayTestClient https(server->baseUrl());
    // The certificate is self-signed, so it serves as its own authority.
    https.trust(fixture("relay-cert.pem"));
    EXPECT_EQ(https.post("/sync/v1/group/", creation("Family", "secret", "dev-A")).json()["result"].asString(),
              "success");
    EXPECT_EQ(https.get("/sync/v1/group/Family").json()["result"].asString(), "unavailable");

    // Without the certificate trusted the client refuses; plain HTTP gets no reply.
    EXPECT_EQ(RelayTestClient(server->baseUrl()).get("/sync/v1/group/Family").status, 0);
    const std::string plain = "http://127.0.0.1:" + std::to_string(server->port());
    // Anything but a 200 passes, whether the connection just closes or some error comes back.
    EXPECT_NE(RelayTestClient(plain).get("/sync/v1/group/Family").status, 200);
}

}  // namespace
}  // namespace relaytest
