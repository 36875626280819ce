/*
 * Serves one client socket over HTTP as a chain of asynchronous steps, each handler starting the
 * next. A request goes from awaitRequest() through its header, the admission by the routes and its
 * body to an answer; then the connection waits for the next request, closes, or turns into an
 * event stream that loops between awaitDrawing() and sendEvent(). Pending handlers hold a shared
 * pointer to the connection, so it lives as long as an operation is under way. start(), wake() and
 * evict() hop onto the strand before they touch the socket or the timer.
 */
#include "Platform/web/ScreenConnection.h"

#include <algorithm>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <cstdio>
#include <utility>

namespace web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kHeaderLimit = 16 * 1024;
constexpr std::size_t kReadChunk = 16 * 1024;
constexpr auto kKeepAliveEvery = std::chrono::seconds(15);
// After a refusal the rest of the body is read and dropped for a short while, so that the client
// sees the answer rather than a reset; then the connection closes whatever is left.
constexpr std::size_t kDrainLimit = 1024 * 1024;
constexpr std::chrono::milliseconds kDrainTime{1000};

// Kept at namespace scope because asio::buffer() does not copy: the text must outlive the write.
const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
const std::string kEventStreamHead =
    "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";

// A request that is not HTTP (as opposed to one cut short by the network or a time-out).
bool malformed(const beast::error_code& ec) {
    // Beast's HTTP errors share one category, so one of its codes serves to fetch it. body_limit
    // belongs to it too, which is why the body handlers test for that code first.
    return ec.category() == http::make_error_code(http::error::bad_target).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message;
}

}  // namespace

ScreenConnection::ScreenConnection(tcp::socket socket, Server& server)
    : server_(server), strand_(socket.get_executor()), stream_(std::move(socket)), drawingTimer_(strand_) {}

// Runs once the last reference is gone, so the file of a half-read body is removed however the
// connection ended.
ScreenConnection::~ScreenConnection() {
    dropBodyFile();
    server_.closed(*this);
}

void ScreenConnection::start() {
    asio::dispatch(strand_, [self = shared_from_this()] { self->awaitRequest(); });
}

// Cancelling ends the timer's wait with operation_aborted, and awaitDrawing() then asks the server
// again. While a frame is still being written there is no wait to cancel; the drawing is found
// when that write is done.
void ScreenConnection::wake() {
    if (!streaming_) return;
    asio::post(strand_, [self = shared_from_this()] { self->drawingTimer_.cancel(); });
}

void ScreenConnection::evict() {
    asio::post(strand_, [self = shared_from_this()] { self->close(); });
}

// A connection not yet known as the owner's gets at most the stranger time-out, however long the
// normal one is.
void ScreenConnection::expiresAfter(std::chrono::milliseconds normal) {
    stream_.expires_after(owner_ ? normal : std::min(normal, server_.timeouts().stranger));
}

// False only when a token was shown and the server turned the connection away. Without a token the
// answer is true, yet owner_ stays false.
bool ScreenConnection::joinedOwner(const ScreenRoutes::Admission& admission) {
    if (owner_ || !admission.tokenShown) return true;
    if (!server_.ownerJoined(*this)) return false;
    owner_ = true;
    return true;
}

void ScreenConnection::awaitRequest() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(boost::none);  // the routes judge the announced size
    // The last read may have brought in the start of the next request; those bytes must be parsed
    // before waiting for more.
    if (buffer_.size() > 0) return readHeader();
    expiresAfter(server_.timeouts().idle);
    stream_.async_read_some(buffer_.prepare(kReadChunk),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                if (ec) return self->close();
                                self->buffer_.commit(n);
                                self->readHeader();
                            });
}

void ScreenConnection::readHeader() {
    // The header and the body share one deadline.
    expiresAfter(server_.timeouts().read);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
}

void ScreenConnection::onHeader(beast::error_code ec) {
    if (malformed(ec)) return refuse(ScreenRoutes::unreadable(parser_->get(), false));
    if (ec) return close();
    std::optional<std::uint64_t> length;
    if (auto announced = parser_->content_length()) length = *announced;
    // length is empty when the client announced none, as with a chunked body; the limit set below
    // then holds while the body is read.
    auto admission = server_.routes().admit(parser_->get(), length);
    const bool wasOwner = owner_;
    if (!joinedOwner(admission)) return refuse(ScreenRoutes::busy(parser_->get()));
    // The owner's body gets the owner's time, not what was left of a stranger's.
    if (owner_ && !wasOwner) stream_.expires_after(server_.timeouts().read);
    if (admission.early) {
        // With no body left to read, the connection can serve on. Otherwise the unread body would
        // be taken for the next request, so refuse() ends the connection.
        if (parser_->is_done()) return respond(std::move(*admission.early));
        return refuse(std::move(*admission.early));
    }
    bodyLimit_ = admission.bodyLimit;
    if (admission.bodyToFile) return readBodyIntoFile(admission.bodyLimit);
    parser_->body_limit(admission.bodyLimit);
    bodyParser_ = &*parser_;
    readBody();
}

void ScreenConnection::readBodyIntoFile(std::uint64_t limit) {
    const auto file = server_.routes().documentFile();
    // Refused before parser_ is moved from, as the refusal reads its header.
    if (!file) return refuse(ScreenRoutes::unreadable(parser_->get(), false));
    bodyFile_ = *file;
    // Beast lets a parser change its body type only while none of the body has been read, hence
    // the header was read on its own.
    fileParser_.emplace(std::move(*parser_));
    fileParser_->body_limit(limit);
    beast::error_code ec;
    fileParser_->get().body().open(bodyFile_.c_str(), beast::file_mode::write, ec);
    if (ec) {
        dropBodyFile();
        return close();
    }
    bodyParser_ = &*fileParser_;
    readBody();
}

// A body that never came whole leaves nothing behind.
void ScreenConnection::dropBodyFile() {
    if (fileParser_) fileParser_->get().body().close();
    fileParser_.reset();
    if (!bodyFile_.empty()) std::remove(bodyFile_.c_str());
    bodyFile_.clear();
}

void ScreenConnection::readBody() {
    auto read = [self = shared_from_this()] {
        self->progress_.emplace(self->server_.timeouts().transfer, std::chrono::steady_clock::now());
        self->readBodyPiece();
    };
    const auto& header = fileParser_ ? fileParser_->get().base() : parser_->get().base();
    // A client that sent Expect: 100-continue may hold its body back until it is told to go on.
    if (bodyParser_->is_done() || !beast::iequals(header[http::field::expect], "100-continue")) return read();
    asio::async_write(stream_, asio::buffer(kContinue),
                      [self = shared_from_this(), read](beast::error_code ec, std::size_t) {
                          if (ec) return self->close();
                          read();
                      });
}

void ScreenConnection::readBodyPiece() {
    if (bodyParser_->is_done()) return onRequest({});
    stream_.expires_at(progress_->deadline());
    http::async_read_some(stream_, buffer_, *bodyParser_,
                          [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (ec) return self->onRequest(ec);
                              self->progress_->moved(n, std::chrono::steady_clock::now());
                              self->readBodyPiece();
                          });
}

void ScreenConnection::onRequest(beast::error_code ec) {
    if (fileParser_) return onDocument(ec);
    if (ec == http::error::body_limit) return refuse(ScreenRoutes::unreadable(parser_->get(), true, bodyLimit_));
    if (malformed(ec)) return refuse(ScreenRoutes::unreadable(parser_->get(), false));
    if (ec) return close();
    auto answer = server_.routes().answer(parser_->get());
    if (answer.events) return startEvents();
    respond(std::move(answer.response));
}

void ScreenConnection::onDocument(beast::error_code ec) {
    // Copied first: dropBodyFile() destroys the parser, and the answers below still need the
    // header.
    const ScreenRoutes::Request header(fileParser_->get().base());
    if (ec) dropBodyFile();
    if (ec == http::error::body_limit) return refuse(ScreenRoutes::unreadable(header, true, bodyLimit_));
    if (malformed(ec)) return refuse(ScreenRoutes::unreadable(header, false));
    if (ec) return close();
    fileParser_->get().body().close();
    fileParser_.reset();
    // The routes take the file over: the app keeps it or it is removed.
    respond(server_.routes().answerDocument(header, std::exchange(bodyFile_, {})));
}

void ScreenConnection::respond(ScreenRoutes::Response response) {
    // The serializer only refers to the message, so the message must stay in a member until the
    // last piece is out.
    response_ = std::move(response);
    serializer_.emplace(response_);
    progress_.emplace(server_.timeouts().transfer, std::chrono::steady_clock::now());
    writeSome();
}

// The answer goes out piece by piece, as long as the page keeps taking it.
void ScreenConnection::writeSome() {
    stream_.expires_at(progress_->deadline());
    http::async_write_some(stream_, *serializer_, [self = shared_from_this()](beast::error_code ec, std::size_t n) {
        if (ec) return self->close();
        self->progress_->moved(n, std::chrono::steady_clock::now());
        if (!self->serializer_->is_done()) return self->writeSome();
        if (!self->response_.keep_alive()) return self->close();
        self->awaitRequest();
    });
}

void ScreenConnection::refuse(ScreenRoutes::Response response) {
    response.keep_alive(false);
    response_ = std::move(response);
    expiresAfter(server_.timeouts().read);
    http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) return self->close();
        beast::error_code ignored;
        // Ends the sending side only: the client can read the answer to its end while what it
        // still sends is dropped.
        self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        // Set once for the whole drain; discardInput() does not renew it, so a slow sender cannot
        // stretch it.
        self->stream_.expires_after(std::min(kDrainTime, self->server_.timeouts().read));
        self->discardInput();
    });
}

void ScreenConnection::discardInput() {
    buffer_.clear();
    stream_.async_read_some(buffer_.prepare(kReadChunk),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                self->drained_ += n;
                                // 64 full reads of 16 KiB make exactly 1 MiB, which still passes;
                                // the next byte closes.
                                if (ec || self->drained_ > kDrainLimit) return self->close();
                                self->discardInput();
                            });
}

void ScreenConnection::close() {
    if (closed_) return;
    // The cancelled timer's handler sees this flag and stops; without it, the abort would be taken
    // for a new drawing.
    closed_ = true;
    streaming_ = false;
    drawingTimer_.cancel();
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
}

void ScreenConnection::startEvents() {
    streaming_ = true;
    // The page sends nothing more: the socket turns readable only when the page goes away.
    stream_.socket().async_wait(tcp::socket::wait_read,
                                [self = shared_from_this()](beast::error_code) { self->close(); });
    sendEvent(kEventStreamHead);
}

void ScreenConnection::sendEvent(std::string frame) {
    frame_ = std::move(frame);
    expiresAfter(server_.timeouts().read);
    asio::async_write(stream_, asio::buffer(frame_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) return self->close();
        self->stream_.expires_never();
        self->awaitDrawing();
    });
}

void ScreenConnection::awaitDrawing() {
    if (closed_) return;
    // Asked before each wait, so a drawing that came during the last write is not left until the
    // timer fires.
    if (auto frame = server_.nextDrawing(sent_)) return sendEvent(std::move(*frame));
    drawingTimer_.expires_after(kKeepAliveEvery);
    drawingTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (self->closed_) return;
        if (ec == asio::error::operation_aborted) return self->awaitDrawing();  // woken by a new drawing
        // A line that starts with a colon is a comment in an event stream, which the page ignores;
        // writing it also brings out a connection that has failed.
        self->sendEvent(": keep-alive\n\n");
    });
}

}  // namespace web
