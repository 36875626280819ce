#pragma once
// The screen server tests' common ground: a served window (a phone showing a table of accounts),
// a well-behaved HTTP client, and a raw connection that misbehaves as an attacker's would.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ui/TableViewController.h"
#include "Platform/web/ScreenServer.h"
#include "support/TestEnv.h"

namespace screentest {

using namespace std::chrono_literals;

struct Reply {
    int status = 0;
    std::string body;
    std::string contentType;
    std::string location;
};

// One request on a fresh connection, as the page makes it.
Reply request(unsigned short port, const std::string& method, const std::string& target, const std::string& body = {},
              const std::string& host = {});

// A plain socket to the server, written and read as the test pleases; every read gives up after
// a generous guard so that a server that never answers fails the test instead of hanging it.
class RawConnection {
public:
    explicit RawConnection(unsigned short port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Sends what the socket takes without waiting; false once the server has closed.
    bool send(std::string_view bytes);
    // What came up to and with `marker`, or all that came when the server closed or `guard`
    // passed without a byte first; what follows the marker is kept for the next read.
    std::string readUntil(std::string_view marker, std::chrono::milliseconds guard = 5s);
    // Reads until the server closes; false when `guard` passes first.
    bool closedWithin(std::chrono::milliseconds guard = 5s);
    bool closed() const { return closed_; }

private:
    int fd_ = -1;
    bool closed_ = false;
    std::string pending_;
};

// The head of a request: "METHOD TARGET HTTP/1.1", the Host of `port`, and the extra header lines.
std::string head(const std::string& method, const std::string& target, unsigned short port,
                 const std::string& extra = {});

class Rows : public ui::TableViewController {
public:
    std::vector<std::string> rows{"Checking", "Savings"};
    std::vector<int> selected;
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(rows.size()); }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) override;
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override { selected.push_back(ip.row); }
};

// A phone showing "Accounts" (Checking, Savings), served with default options unless a test serves
// it again with its own.
class ServedScreenTest : public testenv::AppTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void serve(web::ScreenServer::Options options = {});
    unsigned short port() const { return server->port(); }
    std::string path(const std::string& rest) const { return "/" + server->token() + "/" + rest; }

    std::shared_ptr<Rows> rows;
    std::unique_ptr<web::ScreenServer> server;
};

}  // namespace screentest
