#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TableViewController.h"
#include "Platform/ui/Window.h"
#include "Platform/web/ScreenServer.h"
#include "support/TestEnv.h"

using namespace ui;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

struct Reply {
    int status = 0;
    std::string body;
    std::string type;
};

Reply request(unsigned short port, http::verb verb, const std::string& target, const std::string& body = {},
              const std::string& host = {}) {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
    http::request<http::string_body> req{verb, target, 11};
    req.set(http::field::host, host.empty() ? "127.0.0.1:" + std::to_string(port) : host);
    req.set(http::field::content_type, "application/json");
    req.body() = body;
    req.prepare_payload();
    http::write(socket, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(socket, buffer, res);
    return {static_cast<int>(res.result_int()), res.body(), std::string(res[http::field::content_type])};
}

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

class Rows : public TableViewController {
public:
    std::vector<std::string> rows{"Checking", "Savings"};
    std::vector<int> selected;
    int tableViewNumberOfRowsInSection(TableView&, int) override { return static_cast<int>(rows.size()); }
    TableViewCellPtr tableViewCellForRow(TableView& t, IndexPath ip) override {
        auto cell = t.dequeueReusableCell("Row");
        if (!cell) cell = std::make_shared<TableViewCell>(CellStyle::Default, "Row");
        cell->textLabel()->setText(rows[ip.row]);
        return cell;
    }
    void tableViewDidSelectRow(TableView&, IndexPath ip) override { selected.push_back(ip.row); }
};

}  // namespace

class ScreenServerTest : public testenv::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Application::shared().reset();
        Device::setKind(DeviceKind::Phone);
        rows = std::make_shared<Rows>();
        rows->setTitle("Accounts");
        Application::shared().window().setRootViewController(NavigationController::withRoot(rows));
        ASSERT_TRUE(server.start());
    }
    void TearDown() override {
        server.stop();
        Application::shared().reset();
        AppTest::TearDown();
    }
    std::string path(const std::string& rest) { return "/" + server.token() + "/" + rest; }
    fnd::Value state() { return *fnd::Value::fromJson(request(server.port(), http::verb::get, path("state")).body); }

    std::shared_ptr<Rows> rows;
    web::ScreenServer server;
};

TEST_F(ScreenServerTest, RefusesRequestsWithoutTheTokenOrFromOtherHosts) {
    EXPECT_EQ(server.url(), "http://127.0.0.1:" + std::to_string(server.port()) + "/" + server.token() + "/");
    EXPECT_EQ(server.token().size(), 32u);
    struct Case {
        const char* name;
        std::string target, host;
        int status;
    } cases[] = {
        {"page", path(""), "", 200},
        {"script", path("screen.js"), "", 200},
        {"no token", "/", "", 403},
        {"wrong token", "/" + std::string(32, 'a') + "/state", "", 403},
        {"token as prefix only", "/" + server.token() + "x/state", "", 403},
        {"foreign host", path("state"), "evil.example:80", 403},
        {"localhost", path("state"), "localhost:" + std::to_string(server.port()), 200},
        {"image outside resources", path("image/..%2F..%2F..%2Fetc%2Fpasswd"), "", 404},
        {"file outside roots", path("files/etc/passwd"), "", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(request(server.port(), http::verb::get, c.target, {}, c.host).status, c.status);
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
        const Reply reply = request(server.port(), http::verb::get, path("image/" + std::string(c.name)));
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.type, c.type);
        if (c.status == 200) {
            EXPECT_NE(reply.body.find("<svg"), std::string::npos);
        }
    }
    EXPECT_NE(request(server.port(), http::verb::get, path("image/CalRingRed.png")).body.find("stroke=\"#ff3a30\""),
              std::string::npos);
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
    EXPECT_EQ(request(server.port(), http::verb::post, path("event"), tap.toJson()).status, 204);
    EXPECT_TRUE(rows->selected.empty());  // handed to the main thread, not run on the server's
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(rows->selected, std::vector<int>{1});

    EXPECT_EQ(request(server.port(), http::verb::post, path("event"), "not json").status, 400);
}

TEST_F(ScreenServerTest, WhatChangedReachesTheEventStreamAtOnce) {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), server.port()});
    const std::string req =
        "GET " + path("events") + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n";
    asio::write(socket, asio::buffer(req));
    asio::streambuf buf;
    auto readEvent = [&] {
        asio::read_until(socket, buf, "\n\n");
        std::string all(asio::buffers_begin(buf.data()), asio::buffers_end(buf.data()));
        const auto end = all.find("\n\n");
        buf.consume(end + 2);
        return all.substr(0, end);
    };
    const std::string first = readEvent();  // headers and the current drawing
    EXPECT_NE(first.find("text/event-stream"), std::string::npos);
    EXPECT_NE(first.find("Checking"), std::string::npos);

    const auto before = server.version();
    rows->rows.push_back("Holiday");
    rows->tableView()->reloadData();
    fnd::RunLoop::main().runUntilIdle();  // a timer or a sync change would do the same
    EXPECT_EQ(server.version(), before + 1);
    const std::string next = readEvent();
    EXPECT_EQ(next.rfind("data: ", 0), 0u);
    EXPECT_NE(next.find("Holiday"), std::string::npos);
    EXPECT_EQ(next.find("Checking"), std::string::npos);  // the rows that stayed are not sent again

    // The status bar's clock sends the window's own node, nothing else.
    fnd::RunLoop::main().advance(60);
    const fnd::Value tick = *fnd::Value::fromJson(readEvent().substr(6));
    ASSERT_EQ(tick["nodes"].list()->size(), 1u);
    EXPECT_EQ((*tick["nodes"].list())[0]["kind"].asString(), "window");
}

TEST_F(ScreenServerTest, EveryInputEventIsAcknowledgedInTheNextDrawingEvenWhenNothingChanged) {
    EXPECT_TRUE(state()["input"].isNull());
    fnd::Value tap;
    tap["type"] = "tap";
    tap["id"] = idOfText(state(), "Accounts");  // the title reacts to nothing
    tap["page"] = "tab1";
    tap["seq"] = 7;
    request(server.port(), http::verb::post, path("event"), tap.toJson());
    fnd::RunLoop::main().runUntilIdle();
    const fnd::Value s = state();
    EXPECT_EQ(s["input"]["page"].asString(), "tab1");
    EXPECT_EQ(s["input"]["seq"].asInt(), 7);
    EXPECT_FALSE(s["texts"]["offline"].asString().empty());  // the page's own wordings come from the app
}

TEST_F(ScreenServerTest, PageVisibilityIsTheAppLifeCycle) {
    auto& app = Application::shared();
    app.launch();
    for (const auto& [visible, expected] :
         {std::pair{false, ApplicationState::Background}, std::pair{true, ApplicationState::Active}}) {
        fnd::Value ev;
        ev["type"] = "visibility";
        ev["visible"] = visible;
        request(server.port(), http::verb::post, path("event"), ev.toJson());
        fnd::RunLoop::main().runUntilIdle();
        EXPECT_EQ(app.applicationState(), expected);
    }
    app.setApplicationIconBadgeNumber(3);
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(windowOf(state())["badge"].asInt(), 3);
}

TEST_F(ScreenServerTest, DroppedDocumentsAndAppLinksReachTheDelegate) {
    struct Opener : ApplicationDelegate {
        std::vector<std::string> urls;
        bool applicationOpenURL(Application&, const std::string& url) override {
            urls.push_back(url);
            return true;
        }
    } opener;
    auto& app = Application::shared();
    app.setDelegate(&opener);
    app.setDocumentTypes({"bv", "csv"});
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(request(server.port(), http::verb::post, c.target, "date,amount\n").status, c.status);
    }
    fnd::Value link;
    link["url"] = "tiramobv://localhost/restoreDatabase?abc";
    request(server.port(), http::verb::post, path("open"), link.toJson());
    link["url"] = "file:///etc/passwd";
    request(server.port(), http::verb::post, path("open"), link.toJson());
    fnd::RunLoop::main().runUntilIdle();
    const std::string inbox = fnd::Files::documentsPath("Inbox");
    EXPECT_EQ(opener.urls,
              (std::vector<std::string>{"file://" + inbox + "/bank.CSV", "file://" + inbox + "/bank-1.CSV",
                                        "file://" + inbox + "/evil.bv", "tiramobv://localhost/restoreDatabase?abc"}));
    EXPECT_EQ(fnd::Files::read(inbox + "/evil.bv"), std::optional<std::string>("date,amount\n"));
}

TEST_F(ScreenServerTest, TheRotateButtonTurnsTheDeviceUnlessTheRootRefuses) {
    fnd::Value rotate;
    rotate["type"] = "rotate";
    request(server.port(), http::verb::post, path("event"), rotate.toJson());
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(Device::orientation(), InterfaceOrientation::LandscapeLeft);
    EXPECT_TRUE(windowOf(state())["landscape"].asBool());
    EXPECT_EQ(windowOf(state())["frame"].list()->at(2).asReal(), 568);

    struct Upright : ViewController {
        bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) override {
            return o == InterfaceOrientation::Portrait;
        }
    };
    request(server.port(), http::verb::post, path("event"), rotate.toJson());
    fnd::RunLoop::main().runUntilIdle();
    Application::shared().window().setRootViewController(std::make_shared<Upright>());
    request(server.port(), http::verb::post, path("event"), rotate.toJson());
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(Device::orientation(), InterfaceOrientation::Portrait);
}
