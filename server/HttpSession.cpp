#include "server/HttpSession.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cmath>
#include <deque>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "Platform/foundation/Log.h"
#include "server/LogText.h"

namespace relay {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

constexpr const char* kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr const char* kEventStreamHeader =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/event-stream; charset=utf-8\r\n"
    "Cache-Control: no-store\r\n"
    "Connection: close\r\n"
    "\r\n";

std::string valueEvent(const std::string& json) { return "event: value\ndata: " + json + "\n\n"; }

std::atomic<std::uint64_t> connections{0};

// The path of a target without its query, which may hold a password.
std::string_view pathOf(std::string_view target) { return target.substr(0, target.find('?')); }

bool quietEnd(const beast::error_code& ec) {
    return ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
           ec == asio::error::connection_reset || ec == asio::error::eof || ec == asio::ssl::error::stream_truncated;
}

template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>>,
                public ChangeSignal::Watcher,
                public ConnectionRoster::Member {
public:
    Session(Stream stream, HttpSession::Context context)
        : stream_(std::move(stream)),
          context_(context),
          keepAlive_(stream_.get_executor()),
          pause_(stream_.get_executor()),
          connection_(++connections) {
        beast::error_code ec;
        const auto remote = beast::get_lowest_layer(stream_).socket().remote_endpoint(ec);
        if (!ec) peer_ = remote.address().to_string();
    }

    ~Session() override { context_.roster.left(connection_); }

    // Joins the roster, closing the connection that makes room, and starts reading.
    void admit() {
        auto self = this->shared_from_this();
        if (auto evicted = context_.roster.admit(connection_, self, ConnectionRoster::Clock::now())) evicted->evict();
        start();
    }

    // Chosen to make room. A connection whose client has shown it is no stranger (it finished a
    // step since it was chosen, or the rest of its request's header came and waits to be read)
    // takes its place again, and the roster chooses anew; the rest go.
    void evict() override {
        asio::post(stream_.get_executor(), [self = this->shared_from_this(), stepsWhenChosen = steps_.load()] {
            self->makeRoom(stepsWhenChosen);
        });
    }

    void start() {
        if constexpr (std::is_same_v<Stream, TlsStream>) {
            beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(HttpSession::kReadSeconds));
            stream_.async_handshake(asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](beast::error_code ec) {
                                        if (!ec) self->readHeader();
                                    });
        } else {
            readHeader();
        }
    }

    // The change signal tells from the store's strand.
    void changed(const std::string& valueJson) override {
        asio::post(stream_.get_executor(), [self = this->shared_from_this(), event = valueEvent(valueJson)]() mutable {
            self->queueEvent(std::move(event));
        });
    }

    void closed() override {
        asio::post(stream_.get_executor(), [self = this->shared_from_this()] {
            self->ending_ = true;
            self->flush();
        });
    }

private:
    // Requests.

    void readHeader() {
        header_.emplace();
        header_->header_limit(HttpSession::kHeaderLimit);
        header_->body_limit(boost::none);  // the body's limit depends on the path, checked below
        beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(HttpSession::kReadSeconds));
        readRestOfHeader();
    }

    void readRestOfHeader() {
        readingHeader_ = true;
        http::async_read_header(
            stream_, buffer_, *header_,
            [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
    }

    void onHeader(beast::error_code ec) {
        readingHeader_ = false;
        if (stillChosen(ec)) return;
        const auto& req = header_->get();
        method_ = std::string(req.method_string());
        rawPath_ = std::string(pathOf(std::string_view(req.target().data(), req.target().size())));
        if (ec) {
            if (quietEnd(ec)) return close();
            return refuse(ec == http::error::header_limit ? 431 : 400, "Malformed request");
        }
        progressed(ConnectionRoster::Stage::Waiting);
        target_ = RequestTarget::parse(std::string_view(req.target().data(), req.target().size()));
        if (!target_) return refuse(400, "Malformed address");
        const std::size_t limit = context_.router.bodyLimit(method_, *target_);
        if (req.has_content_length() && header_->content_length().value_or(0) > limit)
            return refuse(413, "Request too large");
        const bool expectsContinue = beast::iequals(req[http::field::expect], "100-continue");
        body_.emplace(std::move(*header_));
        body_->body_limit(limit);
        if (!expectsContinue) return readBody();
        asio::async_write(stream_, asio::buffer(kContinue, std::strlen(kContinue)),
                          [self = this->shared_from_this()](beast::error_code writeError, std::size_t) {
                              if (writeError) return self->close();
                              self->readBody();
                          });
    }

    // The body is read as it comes: each piece gives the next one the idle time-out again, so a slow
    // but moving upload of any length passes and a stalled one ends.
    void readBody() {
        if (body_->is_done()) return onBody({});
        beast::get_lowest_layer(stream_).expires_after(context_.idleTimeout);
        http::async_read_some(stream_, buffer_, *body_,
                              [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                                  if (ec) return self->onBody(ec);
                                  self->progressed(ConnectionRoster::Stage::Waiting);
                                  self->readBody();
                              });
    }

    void onBody(beast::error_code ec) {
        if (ec == http::error::body_limit) return refuse(413, "Request too large");
        if (ec) {
            if (quietEnd(ec)) return close();
            return refuse(400, "Malformed request");
        }
        progressed(ConnectionRoster::Stage::Answering);
        auto req = body_->release();
        RelayRequest request;
        request.method = method_;
        request.target = std::move(*target_);
        request.body = std::move(req.body());
        request.peer = peer_;
        request.connection = connection_;
        context_.router.dispatch(std::move(request), [self = this->shared_from_this(),
                                                      keepAlive = req.keep_alive()](RelayReply reply) mutable {
            auto executor = self->stream_.get_executor();
            asio::post(executor, [self = std::move(self), keepAlive, reply = std::move(reply)]() mutable {
                self->answer(std::move(reply), keepAlive);
            });
        });
    }

    void answer(RelayReply reply, bool keepAlive) {
        if (!reply.succeeded()) logRefusal(reply.status);
        if (!reply.eventStreamNode.empty()) return startEventStream(reply.eventStreamNode);
        write(std::move(reply), keepAlive);
    }

    void logRefusal(unsigned status) const {
        fnd::logf("%@ %@: %@", method_.empty() ? std::string("-") : LogText::printable(method_),
                  rawPath_.empty() ? std::string("-") : LogText::printable(rawPath_), status);
    }

    // Refuses the request and ends the connection: what follows it cannot be trusted.
    void refuse(unsigned status, const std::string& reason) {
        logRefusal(status);
        write(RelayReply::refusal(status, reason), false);
    }

    void write(RelayReply reply, bool keepAlive) {
        response_ = {};
        response_.version(11);
        response_.result(reply.status);
        response_.set(http::field::content_type, reply.contentType);
        response_.set(http::field::cache_control, "no-store");
        if (reply.pauseSeconds > 0)
            response_.set(http::field::retry_after, std::to_string(static_cast<long>(std::ceil(reply.pauseSeconds))));
        response_.body() = std::move(reply.body);
        response_.keep_alive(keepAlive);
        response_.prepare_payload();
        const double pause = std::min(reply.pauseSeconds, double{HttpSession::kReadSeconds});
        serializer_.emplace(response_);
        writeSome(keepAlive, pause);
    }

    // The reply goes out as the client reads it: each piece gives the next one the idle time-out again.
    void writeSome(bool keepAlive, double pause) {
        beast::get_lowest_layer(stream_).expires_after(context_.idleTimeout);
        http::async_write_some(stream_, *serializer_,
                               [self = this->shared_from_this(), keepAlive, pause](beast::error_code ec, std::size_t) {
                                   if (ec) return self->close();
                                   self->progressed(ConnectionRoster::Stage::Answering);
                                   if (!self->serializer_->is_done()) return self->writeSome(keepAlive, pause);
                                   self->progressed(ConnectionRoster::Stage::Waiting);
                                   if (!keepAlive) return self->finish();
                                   if (pause <= 0) return self->readHeader();
                                   self->pauseThenRead(pause);
                               });
    }

    // A back-off: the reply went out at once; the connection's next request is read only later.
    void pauseThenRead(double seconds) {
        pause_.expires_after(
            std::chrono::duration_cast<asio::steady_timer::duration>(std::chrono::duration<double>(seconds)));
        pause_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
            if (ec || self->closed_) return;
            self->readHeader();
        });
    }

    // Event streams.

    void startEventStream(const std::string& node) {
        beast::get_lowest_layer(stream_).expires_never();
        progressed(ConnectionRoster::Stage::Streaming);
        queue_.push_back(kEventStreamHeader);
        flush();
        // The node's value follows, and every ring after it.
        context_.router.watch(node, this->shared_from_this());
        watchForHangUp();
        armKeepAlive();
    }

    // The client sends nothing more; a read ending means it went away.
    void watchForHangUp() {
        stream_.async_read_some(asio::buffer(discard_),
                                [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                                    if (ec) return self->close();
                                    self->watchForHangUp();
                                });
    }

    void armKeepAlive() {
        keepAlive_.expires_after(std::chrono::seconds(HttpSession::kKeepAliveSeconds));
        keepAlive_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
            if (ec || self->closed_) return;
            // Only an idle stream needs a keep-alive; queued behind a write, it would replace a ring.
            if (self->queue_.empty()) self->queueEvent(": keep-alive\n\n");
            self->armKeepAlive();
        });
    }

    void queueEvent(std::string event) {
        if (closed_ || ending_) return;
        // Only the node's latest value matters: an event still waiting is replaced, never piled up.
        if (queue_.size() >= 2)
            queue_.back() = std::move(event);
        else
            queue_.push_back(std::move(event));
        flush();
    }

    void flush() {
        if (writing_ || closed_) return;
        if (queue_.empty()) {
            if (ending_) close();
            return;
        }
        writing_ = true;
        asio::async_write(stream_, asio::buffer(queue_.front()),
                          [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                              self->writing_ = false;
                              self->queue_.pop_front();
                              if (ec) return self->close();
                              self->flush();
                          });
    }

    // Ends the connection after its last reply: the client's unread bytes are read and dropped
    // for a moment, so that closing does not reset the connection before the reply is read.
    void finish() {
        auto& lowest = beast::get_lowest_layer(stream_);
        beast::error_code ignored;
        lowest.socket().shutdown(tcp::socket::shutdown_send, ignored);
        lowest.expires_after(std::chrono::seconds(2));
        drain();
    }

    void drain() {
        beast::get_lowest_layer(stream_).async_read_some(
            asio::buffer(discard_), [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec) return self->close();
                self->drain();
            });
    }

    void progressed(ConnectionRoster::Stage stage) {
        stage_ = stage;
        ++steps_;
        context_.roster.progressed(connection_, stage, ConnectionRoster::Clock::now());
    }

    void makeRoom(std::uint64_t stepsWhenChosen) {
        if (closed_) return;
        if (steps_ != stepsWhenChosen) return rejoin();
        if (!readingHeader_) return close();
        if constexpr (std::is_same_v<Stream, TlsStream>) {
            // What came is sealed: any of it unread gives the connection its chance.
            if (bytesWaiting()) return rejoin();
            close();
        } else {
            // The request may be on its way to the parser: the pending read is ended, and its end says.
            chosen_ = true;
            endHeaderRead();
        }
    }

    // A read that had already taken its bytes when it was ended still completes, and the parser
    // reads on if the header is not whole: so the ending is asked again until a read says.
    void endHeaderRead() {
        if (!chosen_ || closed_) return;
        beast::get_lowest_layer(stream_).cancel();
        asio::post(stream_.get_executor(), [self = this->shared_from_this()] { self->endHeaderRead(); });
    }

    // A read ended while the connection was chosen to make room: one that ended for the choice
    // alone stays if its client has sent more since (and reads on), else goes.
    bool stillChosen(const beast::error_code& ec) {
        if (!std::exchange(chosen_, false)) return false;
        if (ec != asio::error::operation_aborted) {
            rejoin();
            return false;
        }
        if (!requestWaiting()) {
            close();
            return true;
        }
        rejoin();
        if (!closed_) readRestOfHeader();
        return true;
    }

    void rejoin() {
        auto evicted =
            context_.roster.admit(connection_, this->shared_from_this(), ConnectionRoster::Clock::now(), stage_);
        if (evicted.get() == this) return close();
        if (evicted) evicted->evict();
    }

    bool bytesWaiting() {
        beast::error_code ec;
        const std::size_t waiting = beast::get_lowest_layer(stream_).socket().available(ec);
        return !ec && waiting > 0;
    }

    // Whether the rest of the request's header has come, unread yet: a stranger's start of a line,
    // or a byte now and then, is not a request.
    bool requestWaiting() {
        std::string header(static_cast<const char*>(buffer_.data().data()), buffer_.size());
        std::string waiting(HttpSession::kHeaderLimit, '\0');
        const auto peeked = ::recv(beast::get_lowest_layer(stream_).socket().native_handle(), waiting.data(),
                                   waiting.size(), MSG_PEEK | MSG_DONTWAIT);
        if (peeked <= 0) return false;
        header.append(waiting.data(), static_cast<std::size_t>(peeked));
        return header.find("\r\n\r\n") != std::string::npos;
    }

    void close() {
        if (closed_) return;
        closed_ = true;
        context_.roster.left(connection_);
        keepAlive_.cancel();
        pause_.cancel();
        beast::error_code ignored;
        auto& socket = beast::get_lowest_layer(stream_).socket();
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    Stream stream_;
    HttpSession::Context context_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> header_;
    std::optional<http::request_parser<http::string_body>> body_;
    std::optional<RequestTarget> target_;
    std::string method_;
    std::string rawPath_;
    http::response<http::string_body> response_;
    std::optional<http::response_serializer<http::string_body>> serializer_;

    asio::steady_timer keepAlive_;
    asio::steady_timer pause_;
    std::uint64_t connection_;
    std::string peer_;
    std::deque<std::string> queue_;
    char discard_[512];
    ConnectionRoster::Stage stage_ = ConnectionRoster::Stage::Waiting;
    bool readingHeader_ = false;
    bool chosen_ = false;  // to make room, while its header was being read
    // The steps finished so far; read by the roster's caller, on any thread.
    std::atomic<std::uint64_t> steps_{0};
    bool writing_ = false;
    bool ending_ = false;
    bool closed_ = false;
};

}  // namespace

void HttpSession::serve(tcp::socket socket, Context context) {
    std::make_shared<Session<beast::tcp_stream>>(beast::tcp_stream(std::move(socket)), context)->admit();
}

void HttpSession::serveTls(tcp::socket socket, asio::ssl::context& tls, Context context) {
    std::make_shared<Session<TlsStream>>(TlsStream(std::move(socket), tls), context)->admit();
}

}  // namespace relay
