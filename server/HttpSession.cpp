#include "server/HttpSession.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <deque>
#include <memory>
#include <optional>

#include "Platform/foundation/Log.h"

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

bool quietEnd(const beast::error_code& ec) {
    return ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
           ec == asio::error::connection_reset || ec == asio::error::eof || ec == asio::ssl::error::stream_truncated;
}

template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>>, public ChangeSignal::Watcher {
public:
    Session(Stream stream, HttpSession::Context context)
        : stream_(std::move(stream)), context_(context), keepAlive_(stream_.get_executor()) {}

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

    void changed(const std::string& valueJson) override { queueEvent(valueEvent(valueJson)); }

    void closed() override {
        ending_ = true;
        flush();
    }

private:
    // Requests.

    void readHeader() {
        header_.emplace();
        header_->header_limit(HttpSession::kHeaderLimit);
        header_->body_limit(boost::none);  // the body's limit depends on the path, checked below
        beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(HttpSession::kReadSeconds));
        http::async_read_header(
            stream_, buffer_, *header_,
            [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
    }

    void onHeader(beast::error_code ec) {
        if (ec) {
            if (quietEnd(ec)) return close();
            return refuse(ec == http::error::header_limit ? 431 : 400, "Malformed request");
        }
        const auto& req = header_->get();
        target_ = RequestTarget::parse(std::string_view(req.target().data(), req.target().size()));
        if (!target_) return refuse(400, "Malformed address");
        method_ = std::string(req.method_string());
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

    void readBody() {
        http::async_read(stream_, buffer_, *body_,
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->onBody(ec); });
    }

    void onBody(beast::error_code ec) {
        if (ec == http::error::body_limit) return refuse(413, "Request too large");
        if (ec) {
            if (quietEnd(ec)) return close();
            return refuse(400, "Malformed request");
        }
        auto req = body_->release();
        RelayRequest request{method_, std::move(*target_), std::move(req.body())};
        RelayReply reply = context_.router.handle(request);
        if (!reply.succeeded()) fnd::logf("%@ %@: %@", method_, request.target.path(), reply.status);
        if (!reply.eventStreamNode.empty()) return startEventStream(reply.eventStreamNode);
        write(std::move(reply), req.keep_alive());
    }

    // Refuses the request and ends the connection: what follows it cannot be trusted.
    void refuse(unsigned status, const std::string& reason) { write(RelayReply::refusal(status, reason), false); }

    void write(RelayReply reply, bool keepAlive) {
        response_ = {};
        response_.version(11);
        response_.result(reply.status);
        response_.set(http::field::content_type, reply.contentType);
        response_.set(http::field::cache_control, "no-store");
        response_.body() = std::move(reply.body);
        response_.keep_alive(keepAlive);
        response_.prepare_payload();
        beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(HttpSession::kReadSeconds));
        http::async_write(stream_, response_,
                          [self = this->shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
                              if (ec) return self->close();
                              if (keepAlive)
                                  self->readHeader();
                              else
                                  self->finish();
                          });
    }

    // Event streams.

    void startEventStream(const std::string& node) {
        beast::get_lowest_layer(stream_).expires_never();
        queue_.push_back(kEventStreamHeader);
        queue_.push_back(valueEvent(context_.signal.value(node)));
        context_.signal.watch(node, this->shared_from_this());
        flush();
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
            self->queueEvent(": keep-alive\n\n");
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

    void close() {
        if (closed_) return;
        closed_ = true;
        keepAlive_.cancel();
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
    http::response<http::string_body> response_;

    asio::steady_timer keepAlive_;
    std::deque<std::string> queue_;
    char discard_[512];
    bool writing_ = false;
    bool ending_ = false;
    bool closed_ = false;
};

}  // namespace

void HttpSession::serve(tcp::socket socket, Context context) {
    std::make_shared<Session<beast::tcp_stream>>(beast::tcp_stream(std::move(socket)), context)->start();
}

void HttpSession::serveTls(tcp::socket socket, asio::ssl::context& tls, Context context) {
    std::make_shared<Session<TlsStream>>(TlsStream(std::move(socket), tls), context)->start();
}

}  // namespace relay
