/*
 * Drives a running screen server over real loopback connections and checks both its answers and
 * what reaches the app. A typical test posts an event, runs the main run loop by hand until it is
 * idle, and then looks at the app's objects or at a fresh drawing. The run loop step matters
 * because the server hands events to the main thread instead of applying them itself. Tests of the
 * event stream, the connection caps and the accept loop hold sockets open themselves, and those
 * that need other limits call serve first, which replaces the fixture's server.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Window.h"
#include "ScreenTestSupport.h"

using namespace ui;
using namespace screentest;

namespace {

// The id of the first drawn node showing `text` in a whole drawing.
std::int64_t idOfText(const fnd::Value& drawing, const std::string& text) {
    for (const auto& node : *drawing["nodes"].list())
        if (node["text"].asString() == text) return node["id"].asInt();
    return 0;
}

// The window's node of a whole drawing.
fnd::Value windowOf(const fnd::Value& drawing) {
    for (const auto& node : *drawing["nodes"].list())
        if (node["id"] == drawing["root"]) return node;
    return {};
}

}  // namespace

class ScreenServerTest : public ServedScreenTest {
protected:
    // Each call fetches a new drawing over a connection of its own, so a value read before an
    // event has to be read again after it.
    fnd::Value state() { return *fnd::Value::fromJson(request(port(), "GET", path("state")).body); }
};

TEST_F(ScreenServerTest, RefusesRequestsWithoutTheTokenOrFromOtherHosts) {
    EXPECT_EQ(server->url(), "http://127.0.0.1:" + std::to_string(server->port()) + "/" + server->token() + "/");
    EXPECT_EQ(server->token().size(), 32u);
    // An empty host lets request fill in the loopback address and port. The wrong token is 32
    // letters long, like a real one, so it is refused for its content, and the prefix case adds
    // one letter to the real token to show that the whole path segment counts.
    struct Case {
        const char* name;
        std::string target, host;
        int status;
    } cases[] = {
        {"page", path(""), "", 200},
        {"script", path("screen.js"), "", 200},
        {"no token", "/", "", 403},
        {"wrong token", "/" + std::string(32, 'a') + "/state", "", 403},
        {"token as prefix only", "/" + server->token() + "x/state", "", 403},
        {"foreign host", path("state"), "evil.example:80", 403},
        {"localhost", path("state"), "localhost:" + std::to_string(server->port()), 200},
        {"image outside resources", path("image/..%2F..%2F..%2Fetc%2Fpasswd"), "", 404},
        {"file outside roots", path("files/etc/passwd"), "", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(request(port(), "GET", c.target, {}, c.host).status, c.status);
    }
}

TEST_F(ScreenServerTest, AppImagesAreServedByTheirCataloguedNames) {
    const struct {
        const char* name;
        int status;
        const char* type;
    } cases[] = {
        {"DBWallet.png", 200, "image/svg+xml"},
        {"menu", 200, "image/svg+xml"},
        {"CalRingRed.png", 200, "image/svg+xml"},
        {"Nothing.png", 404, "text/plain; charset=utf-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = request(port(), "GET", path("image/" + std::string(c.name)));
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.contentType, c.type);
        if (c.status == 200) {
            EXPECT_NE(reply.body.find("<svg"), std::string::npos);
        }
    }
    EXPECT_NE(request(port(), "GET", path("image/CalRingRed.png")).body.find("stroke=\"#ff3a30\""), std::string::npos);
}

TEST_F(ScreenServerTest, StateShowsTheModelAndTapsComeBackThroughTheRunLoop) {
    const fnd::Value s = state();
    EXPECT_EQ(windowOf(s)["device"].asString(), "phone");
    const auto savings = idOfText(s, "Savings");
    ASSERT_NE(savings, 0);
    EXPECT_NE(idOfText(s, "Accounts"), 0);

    fnd::Value tap;
    tap["type"] = "tap";
    tap["id"] = savings;
    // A 204 says that the event was accepted, not that it was carried out. The tap waits for the
    // run loop below and then selects row 1, as Savings comes after Checking at row 0.
    EXPECT_EQ(request(port(), "POST", path("event"), tap.toJson()).status, 204);
    EXPECT_TRUE(rows->selected.empty());  // handed to the main thread, not run on the server's
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(rows->selected, std::vector<int>{1});

    EXPECT_EQ(request(port(), "POST", path("event"), "not json").status, 400);
}

TEST_F(ScreenServerTest, WhatChangedReachesTheEventStreamAtOnce) {
    RawConnection page(port());
    page.send(head("GET", path("events"), port()));
    // A blank line ends each event. The HTTP header ends in CRLF CRLF, which does not contain two
    // line feeds in a row, so the first call returns the header together with the first event. The
    // marker's two characters are cut off again.
    auto readEvent = [&] {
        const std::string frame = page.readUntil("\n\n");
        return frame.substr(0, frame.size() - 2);
    };
    const std::string first = readEvent();  // headers and the current drawing
    EXPECT_NE(first.find("text/event-stream"), std::string::npos);
    EXPECT_NE(first.find("Checking"), std::string::npos);

    // Adding a row and reloading the table before one run of the loop makes one new version, so
    // the count rises by exactly 1.
    const auto before = server->version();
    rows->rows.push_back("Holiday");
    rows->tableView()->reloadData();
    fnd::RunLoop::main().runUntilIdle();  // a timer or a sync change would do the same
    EXPECT_EQ(server->version(), before + 1);
    const std::string next = readEvent();
    EXPECT_EQ(next.rfind("data: ", 0), 0u);
    EXPECT_NE(next.find("Holiday"), std::string::npos);
    EXPECT_EQ(next.find("Checking"), std::string::npos);  // the rows that stayed are not sent again

    // The status bar's clock sends the window's own node, nothing else.
    fnd::RunLoop::main().advance(60);
    // The first six characters are the "data: " prefix and the rest is JSON. Sixty seconds on is
    // another minute whatever the time was, so there is an event to read.
    const fnd::Value tick = *fnd::Value::fromJson(readEvent().substr(6));
    ASSERT_EQ(tick["nodes"].list()->size(), 1u);
    EXPECT_EQ((*tick["nodes"].list())[0]["kind"].asString(), "window");
}

TEST_F(ScreenServerTest, EveryInputEventIsAcknowledgedInTheNextDrawingEvenWhenNothingChanged) {
    // Before the first numbered event the field is null. Afterwards it repeats the page and seq of
    // the event that was applied, here tab1 and 7.
    EXPECT_TRUE(state()["input"].isNull());
    fnd::Value tap;
    tap["type"] = "tap";
    tap["id"] = idOfText(state(), "Accounts");  // the title reacts to nothing
    tap["page"] = "tab1";
    tap["seq"] = 7;
    request(port(), "POST", path("event"), tap.toJson());
    fnd::RunLoop::main().runUntilIdle();
    const fnd::Value s = state();
    EXPECT_EQ(s["input"]["page"].asString(), "tab1");
    EXPECT_EQ(s["input"]["seq"].asInt(), 7);
    // The page's own wordings come from the app, the notice of a tab outliving its run included.
    for (const char* text : {"rotate", "rotateHint", "offline", "stale"}) {
        EXPECT_FALSE(s["texts"][text].asString().empty()) << text;
    }
}

TEST_F(ScreenServerTest, PageVisibilityIsTheAppLifeCycle) {
    auto& app = Application::shared();
    app.launch();
    for (const auto& [visible, expected] :
         {std::pair{false, ApplicationState::Background}, std::pair{true, ApplicationState::Active}}) {
        fnd::Value ev;
        ev["type"] = "visibility";
        ev["visible"] = visible;
        request(port(), "POST", path("event"), ev.toJson());
        fnd::RunLoop::main().runUntilIdle();
        EXPECT_EQ(app.applicationState(), expected);
    }
    app.setApplicationIconBadgeNumber(3);
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(windowOf(state())["badge"].asInt(), 3);
    app.setApplicationIconBadgeNumber(1234);
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(windowOf(state())["badgeText"].asString(), "1,234") << "as the device's locale writes a count";
}

// The app is in the foreground while one of its pages is shown, whatever order the pages' words
// arrive in: a reload's new page before the old page's goodbye, a second tab, a tab opened again.
TEST_F(ScreenServerTest, TheAppIsInTheForegroundWhileOneOfItsPagesIsShown) {
    auto& app = Application::shared();
    app.launch();
    // Read the steps as a set of shown pages: first and reloaded are both in it, first leaves and
    // reloaded still keeps the app active, and when reloaded leaves too the set is empty and the
    // app goes to the background. Following the last message alone would fail at the third step.
    const struct {
        const char* page;
        bool visible;
        ApplicationState state;
    } steps[] = {
        {"first", true, ApplicationState::Active},     {"reloaded", true, ApplicationState::Active},
        {"first", false, ApplicationState::Active},    {"reloaded", false, ApplicationState::Background},
        {"reopened", true, ApplicationState::Active},  {"second", true, ApplicationState::Active},
        {"reopened", false, ApplicationState::Active}, {"second", false, ApplicationState::Background},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.page) + (step.visible ? " shown" : " hidden"));
        fnd::Value ev;
        ev["type"] = "visibility";
        ev["visible"] = step.visible;
        ev["page"] = step.page;
        // The number stays 1 in every step, also when the same page speaks twice, so visibility
        // has to be applied even when the number does not rise.
        ev["seq"] = 1;
        request(port(), "POST", path("event"), ev.toJson());
        fnd::RunLoop::main().runUntilIdle();
        EXPECT_EQ(app.applicationState(), step.state);
    }
}

TEST_F(ScreenServerTest, DroppedDocumentsAndAppLinksReachTheDelegate) {
    struct Opener : ApplicationDelegate {
        std::vector<std::string> urls;
        bool applicationOpenURL(Application&, const std::string& url) override {
            urls.push_back(url);
            return url.find("unread") == std::string::npos;
        }
    } opener;
    auto& app = Application::shared();
    app.setDelegate(&opener);
    app.setDocumentTypes({"bv", "csv"});
    // A 204 does not tell whether the app opened the document: notes.txt, of a kind not in the
    // list set above, gets one as well, and so does the file the delegate turns down. The recorded
    // URLs show what happened.
    struct Case {
        const char* name;
        std::string target;
        int status;
    } cases[] = {
        {"csv", path("document?name=bank.CSV"), 204},
        {"same name again", path("document?name=bank.CSV"), 204},
        {"kind the app does not open", path("document?name=notes.txt"), 204},
        {"hidden name", path("document?name=.profile"), 400},
        {"folders are dropped", path("document?name=..%2F..%2Fevil.bv"), 204},
        {"one the app does not take", path("document?name=unread.csv"), 204},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(request(port(), "POST", c.target, "date,amount\n").status, c.status);
    }
    fnd::Value link;
    link["url"] = "tiramobv://localhost/restoreDatabase?abc";
    request(port(), "POST", path("open"), link.toJson());
    link["url"] = "file:///etc/passwd";
    request(port(), "POST", path("open"), link.toJson());
    fnd::RunLoop::main().runUntilIdle();
    const std::string inbox = fnd::Files::documentsPath("Inbox");
    // The list is in order of arrival. The ending is matched without regard to case, so bank.CSV
    // counts as csv and keeps its spelling; the second copy becomes bank-1.CSV instead of
    // overwriting the first; and of ../../evil.bv the last part is left, inside the inbox.
    EXPECT_EQ(opener.urls, (std::vector<std::string>{"file://" + inbox + "/bank.CSV", "file://" + inbox + "/bank-1.CSV",
                                                     "file://" + inbox + "/evil.bv", "file://" + inbox + "/unread.csv",
                                                     "tiramobv://localhost/restoreDatabase?abc"}));
    EXPECT_EQ(fnd::Files::read(inbox + "/evil.bv"), std::optional<std::string>("date,amount\n"));
    EXPECT_FALSE(fnd::Files::exists(inbox + "/unread.csv")) << "a document the app does not take is not kept";
}

TEST_F(ScreenServerTest, TheRotateButtonTurnsTheDeviceUnlessTheRootRefuses) {
    fnd::Value rotate;
    rotate["type"] = "rotate";
    request(port(), "POST", path("event"), rotate.toJson());
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(Device::orientation(), InterfaceOrientation::LandscapeLeft);
    EXPECT_TRUE(windowOf(state())["landscape"].asBool());
    // A frame is listed as x, y, width and height, so index 2 is the width, the screen's long side
    // once the device is turned.
    EXPECT_EQ(windowOf(state())["frame"].list()->at(2).asReal(), 568);

    struct Upright : ViewController {
        bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) override {
            return o == InterfaceOrientation::Portrait;
        }
    };
    request(port(), "POST", path("event"), rotate.toJson());
    fnd::RunLoop::main().runUntilIdle();
    Application::shared().window().setRootViewController(std::make_shared<Upright>());
    request(port(), "POST", path("event"), rotate.toJson());
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(Device::orientation(), InterfaceOrientation::Portrait);
}

TEST_F(ScreenServerTest, AnEventNested30000DeepIsRefusedAndTheAppRunsOn) {
    // The brackets balance, so this is well-formed JSON of 60000 characters, and its depth is what
    // sets it apart from an ordinary event.
    const std::string deep = std::string(30000, '[') + std::string(30000, ']');
    EXPECT_EQ(request(port(), "POST", path("event"), deep).status, 400);
    fnd::RunLoop::main().runUntilIdle();

    fnd::Value tap;
    tap["type"] = "tap";
    tap["id"] = idOfText(state(), "Checking");
    EXPECT_EQ(request(port(), "POST", path("event"), tap.toJson()).status, 204);
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(rows->selected, std::vector<int>{0});
}

TEST_F(ScreenServerTest, BeyondItsConnectionCapTheOwnerIsAnsweredBusyUntilOneCloses) {
    serve({.maxConnections = 3});
    // Three connections fill the cap: the event stream, kept and other. HTTP/1.1 keeps a
    // connection open after its reply by default, so kept and other hold their places although
    // they have been answered, and the fourth gets the 503.
    RawConnection page(port());
    page.send(head("GET", path("events"), port()));
    ASSERT_NE(page.readUntil("\n\n").find("Checking"), std::string::npos);  // the stream counts too
    RawConnection kept(port());
    kept.send(head("GET", path("state"), port()));
    EXPECT_EQ(kept.readUntil("\r\n"), "HTTP/1.1 200 OK\r\n");
    auto other = std::make_unique<RawConnection>(port());
    other->send(head("GET", path("state"), port()));
    EXPECT_EQ(other->readUntil("\r\n"), "HTTP/1.1 200 OK\r\n");

    RawConnection refused(port());
    refused.send(head("GET", path("state"), port()));
    EXPECT_EQ(refused.readUntil("\r\n"), "HTTP/1.1 503 Service Unavailable\r\n");
    EXPECT_TRUE(refused.closedWithin());

    other.reset();
    // The server learns of the closed connection in its own time, so the request is repeated up to
    // 50 times, 20 ms apart, about a second in all.
    int status = 0;
    for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {
        status = request(port(), "GET", path("state")).status;
        if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(status, 200);
}

// Another local process holding connections open (idle, trickling a header, or naming a wrong
// token) never takes the owner's place: connections count as the owner's only once they show the
// token, the others have a small cap of their own (the oldest makes room) and a short time-out.
TEST_F(ScreenServerTest, ConnectionsWithoutTheTokenNeverLockTheOwnerOut) {
    // With a chance of 0 ms a stranger may be closed for a newcomer at once, and the 300 ms
    // time-out clears away the last few that no newcomer pushes out.
    serve({.maxConnections = 4,
           .maxStrangers = 4,
           .strangerChance = std::chrono::milliseconds(0),
           .strangerTimeout = std::chrono::milliseconds(300)});
    RawConnection page(port());
    page.send(head("GET", path("events"), port()));
    ASSERT_NE(page.readUntil("\n\n").find("Checking"), std::string::npos);
    std::vector<std::unique_ptr<RawConnection>> strangers;
    // The three kinds take turns: 22 connections send nothing, 21 send the first 20 characters of
    // a header, and 21 send a complete request with a wrong token.
    for (int i = 0; i < 64; ++i) {
        strangers.push_back(std::make_unique<RawConnection>(port()));
        if (i % 3 == 1) strangers.back()->send(head("GET", path("state"), port()).substr(0, 20));
        if (i % 3 == 2) strangers.back()->send(head("GET", "/" + std::string(32, 'a') + "/", port()));
    }
    for (int i = 0; i < 6; ++i) EXPECT_EQ(request(port(), "GET", path("state")).status, 200) << i;
    for (std::size_t i = 0; i < strangers.size(); ++i) EXPECT_TRUE(strangers[i]->closedWithin()) << i;
    // The owner's stream lives on.
    rows->rows.push_back("Holiday");
    rows->tableView()->reloadData();
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_NE(page.readUntil("\n\n").find("Holiday"), std::string::npos);
}

// A connection the owner's browser opened before a burst of strangers is not closed to make room
// for them before it could show the token: while the strangers are all younger than their chance,
// newcomers are closed instead, and the strangers stay as few as they may be.
TEST_F(ScreenServerTest, TheOwnersConnectionHasItsChanceWhateverComesAfterIt) {
    // Of the four places for connections without a token the owner's takes one and strangers 0 to
    // 2 the rest. Strangers 3 to 19 find them held by connections younger than 30 seconds and are
    // closed. The time-out is just as long, so it plays no part in the closing.
    serve({.maxStrangers = 4, .strangerChance = std::chrono::seconds(30), .strangerTimeout = std::chrono::seconds(30)});
    RawConnection owners(port());
    std::vector<std::unique_ptr<RawConnection>> strangers;
    for (int i = 0; i < 20; ++i) strangers.push_back(std::make_unique<RawConnection>(port()));
    // The closed ones are waited for first. By then the server has dealt with the burst, so a look
    // without waiting is enough to see that the first three are still open.
    for (std::size_t i = 3; i < strangers.size(); ++i) EXPECT_TRUE(strangers[i]->closedWithin()) << i;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(strangers[i]->closedWithin(std::chrono::milliseconds(0))) << i;
    owners.send(head("GET", path("state"), port(), "Connection: close\r\n"));
    EXPECT_NE(owners.readUntil("\r\n").find("200 OK"), std::string::npos);
}

// With the descriptors used up, accepting fails at once for as long as it lasts; a server that
// tried again at once would spin on it.
TEST_F(ScreenServerTest, AcceptErrorsBackOffAndServingResumes) {
    // The client's socket is made while descriptors are still to be had, since later on socket
    // itself would fail. Connecting it needs no further descriptor here, and the kernel completes
    // the connection into the listening socket's queue before the server accepts it.
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(client, 0);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit few = saved;
    // The soft limit is lowered to at most 4096 so that the loop below ends soon: 1024 stays as it
    // is, 1048576 becomes 4096.
    few.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 4096);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    std::vector<int> taken;
    for (int fd; (fd = ::dup(client)) >= 0;) taken.push_back(fd);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    auto cpuSeconds = [] {
        rusage use{};
        ::getrusage(RUSAGE_SELF, &use);
        return use.ru_utime.tv_sec + use.ru_stime.tv_sec + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    };
    const double before = cpuSeconds();
    // This thread sleeps, so the time spent is the server's. A loop retrying without a pause would
    // use close to 0.6 s of processor time in these 600 ms, twice the allowed 0.3.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const double spent = cpuSeconds() - before;

    // Descriptors and limit are given back before the result is checked, as the serving below
    // needs them.
    for (int fd : taken) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_LT(spent, 0.3) << "the accept loop spun";

    // The connection has been waiting in the queue all along. An answer on this same socket shows
    // that the server took up accepting again by itself.
    const std::string ask = head("GET", path("state"), port());
    ASSERT_EQ(::send(client, ask.data(), ask.size(), MSG_NOSIGNAL), static_cast<ssize_t>(ask.size()));
    pollfd p{client, POLLIN, 0};
    char answer[64] = {};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    ASSERT_GT(::recv(client, answer, sizeof answer - 1, 0), 0);
    EXPECT_EQ(std::string(answer).substr(0, 15), "HTTP/1.1 200 OK");
    ::close(client);
}
