#pragma once
// One browser connection to the screen server, served asynchronously on the server's threads.
// Each request is read header first: the routes judge the header before a byte of the body is
// read, and a refused request is answered and the connection closed. Time-outs: a connection
// without a request in progress is closed after the idle time-out; a request header must arrive
// within the read time-out; a body and an answer go on while they move (Timeouts::transfer),
// however large they are. The page's event stream is exempt from the idle
// time-out: it waits for new drawings, sends a keep-alive comment every 15 s, and ends when the
// page goes away.
//
// The connection keeps itself alive through its pending operations; its server learns of its end
// through `Server::closed`. All of its work runs on its own strand.
#include <atomic>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/foundation/TransferProgress.h"
#include "Platform/web/ScreenRoutes.h"

namespace web {

class ScreenConnection : public std::enable_shared_from_this<ScreenConnection> {
public:
    struct Timeouts {
        std::chrono::milliseconds read{30000};
        std::chrono::milliseconds idle{30000};
        std::chrono::milliseconds stranger{2000};
        fnd::TransferProgress::Rule transfer{};
    };
    // What a connection needs of the server that accepted it (thread-safe).
    class Server {
    public:
        virtual ~Server() = default;
        virtual const ScreenRoutes& routes() const = 0;
        virtual Timeouts timeouts() const = 0;
        // The next frames of the event stream for a page that has drawing `sent` (0: none yet): what
        // changed since, or the whole newest drawing, when there is a newer one (and `sent` moves to
        // it), else nullopt.
        virtual std::optional<std::string> nextDrawing(std::uint64_t& sent) = 0;
        // The stranger `connection` has shown the token: it now counts as the owner's. False when the
        // owner's connections are all taken (it stays a stranger).
        virtual bool ownerJoined(const ScreenConnection& connection) noexcept = 0;
        virtual void closed(const ScreenConnection& connection) noexcept = 0;
    };

    ScreenConnection(boost::asio::ip::tcp::socket socket, Server& server);
    ~ScreenConnection();
    ScreenConnection(const ScreenConnection&) = delete;
    ScreenConnection& operator=(const ScreenConnection&) = delete;

    void start();
    // A new drawing is ready (any thread).
    void wake();
    // Closes the connection to make room for another (any thread).
    void evict();

private:
    using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;
    using FileParser = boost::beast::http::request_parser<boost::beast::http::file_body>;

    void awaitRequest();
    void readHeader();
    void onHeader(boost::beast::error_code ec);
    // A document's body goes into a file of its own instead of memory.
    void readBodyIntoFile(std::uint64_t limit);
    void dropBodyFile();
    void readBody();
    void readBodyPiece();
    void writeSome();
    void onRequest(boost::beast::error_code ec);
    void onDocument(boost::beast::error_code ec);
    void respond(ScreenRoutes::Response response);
    void refuse(ScreenRoutes::Response response);
    void discardInput();
    void close();
    // A deadline of `normal`, cut to the stranger time-out until the connection has shown the token.
    void expiresAfter(std::chrono::milliseconds normal);
    // Whether the request whose header is in may go on: a stranger showing the token joins the owner.
    bool joinedOwner(const ScreenRoutes::Admission& admission);

    void startEvents();
    void awaitDrawing();
    void sendEvent(std::string frame);

    Server& server_;
    boost::asio::any_io_executor strand_;
    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<Parser> parser_;
    std::optional<FileParser> fileParser_;                          // the request, once its body goes into bodyFile_
    boost::beast::http::basic_parser<true>* bodyParser_ = nullptr;  // the one reading the body
    std::string bodyFile_;
    std::uint64_t bodyLimit_ = 0;
    ScreenRoutes::Response response_;
    std::optional<boost::beast::http::response_serializer<boost::beast::http::string_body>> serializer_;
    std::optional<fnd::TransferProgress> progress_;  // of the body being read or the answer being sent
    std::string frame_;
    boost::asio::steady_timer drawingTimer_;
    std::uint64_t sent_ = 0;
    std::size_t drained_ = 0;
    bool closed_ = false;
    bool owner_ = false;
    std::atomic<bool> streaming_ = false;
};

}  // namespace web
