/*
 * Gives the web tests two kinds of client and a running server to use them on. request makes one
 * complete exchange per connection, while RawConnection keeps its socket open and leaves timing
 * and partial input to the test. ServedScreenTest builds a small app with a table inside a
 * navigation controller, then starts the server, and takes both down in the opposite order.
 */
#include "ScreenTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/Window.h"

namespace screentest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

Reply request(unsigned short port, const std::string& method, const std::string& target, const std::string& body,
              const std::string& host) {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
    http::request<http::string_body> req{http::string_to_verb(method), target, 11};
    req.set(http::field::host, host.empty() ? "127.0.0.1:" + std::to_string(port) : host);
    req.set(http::field::content_type, "application/json");
    req.body() = body;
    req.prepare_payload();
    http::write(socket, req);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(boost::none);
    http::read(socket, buffer, parser);
    const auto& res = parser.get();
    return {static_cast<int>(res.result_int()), res.body(), std::string(res[http::field::content_type]),
            std::string(res[http::field::location])};
}

RawConnection::RawConnection(unsigned short port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connection is recorded, not reported: send then returns false and readUntil returns
    // an empty text.
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) closed_ = true;
}

RawConnection::~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawConnection::send(std::string_view bytes) {
    while (!closed_ && !bytes.empty()) {
        // Neither a closed peer nor a full buffer may stop the test: the first gives an error
        // instead of SIGPIPE, the second ends the loop with the connection still counted as open.
        const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            bytes.remove_prefix(static_cast<std::size_t>(n));
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        else
            closed_ = true;
    }
    return !closed_;
}

// Bytes past the marker stay in pending_ for the next call, so two events read in one chunk are
// returned one by one. The guard limits each wait for data, not the whole call; when it runs out,
// or the peer closes, what has arrived is returned.
std::string RawConnection::readUntil(std::string_view marker, std::chrono::milliseconds guard) {
    // An empty marker would be found at position 0; treating it as not found makes closedWithin
    // read on until the peer closes or falls silent.
    auto end = [&] { return marker.empty() ? std::string::npos : pending_.find(marker); };
    while (!closed_ && end() == std::string::npos) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(guard.count())) <= 0) break;
        char chunk[16384];
        const auto n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0)
            closed_ = true;
        else
            pending_.append(chunk, static_cast<std::size_t>(n));
    }
    const auto at = end();
    const std::size_t taken = at == std::string::npos ? pending_.size() : at + marker.size();
    std::string text = pending_.substr(0, taken);
    pending_.erase(0, taken);
    return text;
}

bool RawConnection::closedWithin(std::chrono::milliseconds guard) {
    readUntil({}, guard);
    return closed_;
}

std::string head(const std::string& method, const std::string& target, unsigned short port, const std::string& extra) {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + extra + "\r\n";
}

ui::TableViewCellPtr Rows::tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) {
    auto cell = table.dequeueReusableCell("Row");
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "Row");
    // A reused cell may still show its former row, so the text is set on both paths.
    cell->textLabel()->setText(rows[ip.row]);
    return cell;
}

void ServedScreenTest::SetUp() {
    AppTest::SetUp();
    ui::Application::shared().reset();
    ui::Device::setKind(ui::DeviceKind::Phone);
    rows = std::make_shared<Rows>();
    rows->setTitle("Accounts");
    ui::Application::shared().window().setRootViewController(ui::NavigationController::withRoot(rows));
    serve();
}

void ServedScreenTest::TearDown() {
    server.reset();
    ui::Application::shared().reset();
    AppTest::TearDown();
}

void ServedScreenTest::serve(web::ScreenServer::Options options) {
    // The old server is gone before the new one is made, so tests open their connections after
    // this call.
    server.reset();
    server = std::make_unique<web::ScreenServer>(std::move(options));
    ASSERT_TRUE(server->start());
}

}  // namespace screentest
