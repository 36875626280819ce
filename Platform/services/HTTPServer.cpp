#include "Platform/services/HTTPServer.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <thread>

#include "Platform/foundation/FileSizeText.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/RunLoop.h"

namespace svc {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kPieceBytes = 32768;
constexpr std::size_t kHeaderLimit = 16384;
constexpr std::size_t kDrainLimit = 1 << 20;

std::optional<fs::path> insideRoot(const std::string& root, const std::string& relative) {
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(root, ec);
    if (ec) return std::nullopt;
    const fs::path target = fs::weakly_canonical(base / relative, ec);
    if (ec) return std::nullopt;
    if (std::mismatch(base.begin(), base.end(), target.begin(), target.end()).first != base.end()) return std::nullopt;
    return target;
}

std::string withoutLeadingSlashes(const std::string& path) {
    const auto first = path.find_first_not_of('/');
    return first == std::string::npos ? std::string() : path.substr(first);
}

}  // namespace

HTTPResponse HTTPResponse::file(std::string path) {
    HTTPResponse r;
    r.filePath = std::move(path);
    r.contentType = "application/octet-stream";
    return r;
}

HTTPResponse HTTPResponse::page(std::string bytes, std::string contentType) {
    HTTPResponse r;
    r.data = std::move(bytes);
    r.contentType = std::move(contentType);
    return r;
}

bool HTTPConnection::supportsPOST(const std::string&, std::uint64_t) { return false; }
void HTTPConnection::processPostDataChunk(std::string_view) {}

std::optional<std::string> HTTPConnection::itemPathForURI(const std::string& path) const {
    auto inside = insideRoot(documentRoot_, withoutLeadingSlashes(path));
    if (!inside) return std::nullopt;
    return inside->string();
}

std::optional<std::string> HTTPConnection::filePathForURI(const std::string& path) const {
    std::string relative = withoutLeadingSlashes(path);
    if (relative.empty() || relative.back() == '/') relative += kIndexFile;
    auto inside = insideRoot(documentRoot_, relative);
    if (!inside) return std::nullopt;
    return inside->string();
}

std::optional<std::string> percentDecode(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        if (c == '\0') return std::nullopt;
        out += c;
    }
    return out;
}

std::string percentEncode(std::string_view text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

namespace {

class Session;

// The path after "/CODE" of a request's target, with its query dropped and its escapes decoded;
// nullopt when the target does not begin with the code.
std::optional<std::string> pathWithinCode(std::string_view target, const std::string& code) {
    target = target.substr(0, target.find_first_of("?#"));
    const std::string prefix = "/" + code;
    if (code.empty() || target.substr(0, prefix.size()) != prefix) return std::nullopt;
    target.remove_prefix(prefix.size());
    if (!target.empty() && target.front() != '/') return std::nullopt;
    auto decoded = percentDecode(target);
    if (decoded && decoded->empty()) decoded = "/";
    return decoded;
}

// Whether what a new connection has sent so far, looked at and left for its request to read, is a
// request line whose target shows the code.
bool showsTheCode(tcp::socket& socket, const std::string& code) {
    std::array<char, 4096> sent{};
    const auto got = ::recv(socket.native_handle(), sent.data(), sent.size(), MSG_PEEK | MSG_DONTWAIT);
    if (got <= 0) return false;
    std::string_view line(sent.data(), static_cast<std::size_t>(got));
    line = line.substr(0, line.find('\n'));
    const auto method = line.find(' ');
    if (method == std::string_view::npos) return false;
    const auto target = line.find(' ', method + 1);
    if (target == std::string_view::npos) return false;  // the target has not come whole yet
    return pathWithinCode(line.substr(method + 1, target - method - 1), code).has_value();
}

}  // namespace

// The server's thread and what its sessions share. Sessions are owned by their pending handlers,
// which live in `io`, or by a reply being made on the main thread, which also holds this state: so
// a session never outlives it, and destroying it (after the thread has ended) closes every session.
struct HTTPServer::Shared : std::enable_shared_from_this<Shared> {
    // Declared before `io`: sessions destroyed with `io` still count themselves out.
    std::mutex mutex;
    // The sessions that have shown the code, and the strangers in the order they came.
    std::size_t known = 0;
    struct Stranger {
        const Session* session;
        std::weak_ptr<Session> owner;
        std::string address;
        std::chrono::steady_clock::time_point arrived;
    };
    std::list<Stranger> strangers;
    bool crowded = false;  // strangers are being closed to make room; said once
    Options options;
    ConnectionClass connectionClass;

    asio::io_context io;
    std::optional<tcp::acceptor> acceptor;
    std::thread thread;

    // Under the lock: takes the stranger that makes room for a newcomer from `address` off the list
    // (Options::maxStrangers says which); false when the newcomer is to be closed instead. A newcomer
    // that has already shown the code takes the place of a stranger however young.
    bool makeRoomFor(const std::string& address, std::chrono::steady_clock::time_point now, bool showsTheCode,
                     std::shared_ptr<Session>& evicted);
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, HTTPServer::Shared& shared) : shared_(&shared), stream_(std::move(socket)) {
        // The buffer reads as much as its free room: without room for a whole piece, a body would
        // arrive in reads of a few hundred bytes.
        buffer_.reserve(kPieceBytes);
    }

    ~Session() {
        std::lock_guard lock(shared_->mutex);
        if (known_) {
            --shared_->known;
        } else {
            shared_->strangers.remove_if([this](const auto& s) { return s.session == this; });
        }
    }

    void start(std::unique_ptr<HTTPConnection> connection) {
        connection_ = std::move(connection);
        awaitRequest(shared_->options.strangerTimeout);
    }

    // A stranger closed to make room for a newer connection.
    void evict() {
        asio::post(stream_.get_executor(), [self = shared_from_this()] { self->close(); });
    }

private:
    using Parser = http::request_parser<http::buffer_body>;

    void awaitRequest(std::chrono::milliseconds timeout) {
        parser_.emplace();
        parser_->header_limit(kHeaderLimit);
        parser_->body_limit(boost::none);
        stream_.expires_after(timeout);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
    }

    void onHeader(beast::error_code ec) {
        if (ec) return close();
        const auto& request = parser_->get();
        keepAlive_ = request.keep_alive();
        auto path = pathWithinCode(request.target());
        if (!path)
            return refuse(http::status::forbidden, "Forbidden: this address needs the code shown on the device.");
        if (!joinKnown()) return refuse(http::status::service_unavailable, "Too many connections.");
        path_ = *path;
        if (request.method() == http::verb::get) {
            if (!parser_->is_done()) keepAlive_ = false;  // a body nobody reads ends the connection
            return respond();
        }
        if (request.method() != http::verb::post)
            return refuse(http::status::method_not_allowed, "Method not allowed.");
        const auto length = parser_->content_length();
        if (!length) return refuse(http::status::length_required, "Length required.");
        if (!connection_->supportsPOST(path_, *length))
            return refuse(http::status::method_not_allowed, "Method not allowed.");
        if (*length > shared_->options.maxUploadBytes)
            return refuse(http::status::payload_too_large,
                          fnd::format(L("This file is larger than the %@ the device takes, so it was not stored."),
                                      fnd::fileSizeText(shared_->options.maxUploadBytes)));
        progress_.emplace(shared_->options.transfer, std::chrono::steady_clock::now());
        connection_->requestContentLength = *length;
        if (beast::iequals(request[http::field::expect], "100-continue")) return sendContinue();
        readPiece();
    }

    void sendContinue() {
        auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
        http::async_write(stream_, *interim, [self = shared_from_this(), interim](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            self->readPiece();
        });
    }

    std::optional<std::string> pathWithinCode(beast::string_view target) const {
        return svc::pathWithinCode(std::string_view(target.data(), target.size()), shared_->options.accessCode);
    }

    void readPiece() {
        if (parser_->is_done()) return respond();
        stream_.expires_at(progress_->deadline());
        auto& body = parser_->get().body();
        body.data = piece_.data();
        body.size = piece_.size();
        http::async_read_some(stream_, buffer_, *parser_,
                              [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onPiece(ec); });
    }

    void onPiece(beast::error_code ec) {
        if (ec == http::error::need_buffer) ec = {};
        if (ec) return close();
        const std::size_t got = piece_.size() - parser_->get().body().size;
        progress_->moved(got, std::chrono::steady_clock::now());
        if (got > 0) connection_->processPostDataChunk(std::string_view(piece_.data(), got));
        readPiece();
    }

    // The reply is made on the main thread; the session waits for it without holding its thread.
    void respond() {
        stream_.expires_never();
        // One capture, so the session is released before the server state it points into, whether
        // the task runs or is dropped.
        struct Pending {
            std::shared_ptr<HTTPServer::Shared> server;
            std::shared_ptr<Session> session;
        };
        fnd::RunLoop::main().post([pending = Pending{shared_->shared_from_this(), shared_from_this()}] {
            const auto& self = pending.session;
            std::optional<HTTPResponse> reply;
            try {
                reply = self->connection_->httpResponseForURI(self->path_);
            } catch (const std::exception& e) {
                fnd::logf("HTTP server: %@", e.what());
            }
            asio::post(self->stream_.get_executor(),
                       [self, reply = std::move(reply)]() mutable { self->send(std::move(reply)); });
        });
    }

    void send(std::optional<HTTPResponse> reply) {
        if (!reply) return refuse(http::status::not_found, "Not found.");
        const auto status = static_cast<http::status>(reply->status);
        if (reply->filePath) {
            http::response<http::file_body> res{status, 11};
            beast::error_code ec;
            res.body().open(reply->filePath->c_str(), beast::file_mode::scan, ec);
            if (ec) return refuse(http::status::not_found, "Not found.");
            res.set(http::field::content_type, reply->contentType);
            res.keep_alive(keepAlive_);
            res.prepare_payload();
            return write(std::move(res));
        }
        http::response<http::string_body> res{status, 11};
        res.set(http::field::content_type, reply->contentType);
        res.set(http::field::cache_control, "no-store");
        res.body() = std::move(reply->data);
        res.keep_alive(keepAlive_);
        res.prepare_payload();
        write(std::move(res));
    }

    // A refused request is answered and the connection closed: its body is never read.
    void refuse(http::status status, const std::string& text) {
        keepAlive_ = false;
        http::response<http::string_body> res{status, 11};
        res.set(http::field::content_type, "text/plain; charset=utf-8");
        res.body() = text + "\n";
        res.keep_alive(false);
        res.prepare_payload();
        write(std::move(res));
    }

    // An answer and what writes it, kept together at one place while it is sent.
    template <typename Message>
    struct Sending {
        explicit Sending(Message m) : message(std::move(m)) {}
        Message message;
        http::serializer<false, typename Message::body_type, typename Message::fields_type> serializer{message};
    };

    // The answer goes out piece by piece, as long as the client keeps taking it.
    template <typename Response>
    void write(Response&& res) {
        auto sending = std::make_shared<Sending<std::decay_t<Response>>>(std::forward<Response>(res));
        progress_.emplace(shared_->options.transfer, std::chrono::steady_clock::now());
        writeSome(std::move(sending));
    }

    template <typename Message>
    void writeSome(std::shared_ptr<Sending<Message>> sending) {
        stream_.expires_at(progress_->deadline());
        auto& serializer = sending->serializer;
        http::async_write_some(stream_, serializer,
                               [self = shared_from_this(), sending](beast::error_code ec, std::size_t n) {
                                   if (ec) return self->close();
                                   self->progress_->moved(n, std::chrono::steady_clock::now());
                                   if (!sending->serializer.is_done()) return self->writeSome(sending);
                                   if (!self->keepAlive_) return self->finish();
                                   self->awaitRequest(self->shared_->options.idleTimeout);
                               });
    }

    // Ends the answer, then reads and drops what the client still sends (an unread body) for a
    // short while, so that closing does not reset the connection before the client has read the
    // answer.
    void finish() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        buffer_.clear();
        stream_.expires_after(std::chrono::seconds(2));
        discard();
    }

    void discard() {
        stream_.async_read_some(buffer_.prepare(kPieceBytes),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->drained_ += n;
                                    if (ec || self->drained_ > kDrainLimit) return self->close();
                                    self->discard();
                                });
    }

    void close() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.socket().close(ec);
    }

    // A stranger that has shown the code joins those who have, unless they are all there already.
    bool joinKnown() {
        if (known_) return true;
        std::lock_guard lock(shared_->mutex);
        if (shared_->known >= shared_->options.maxConnections) return false;
        ++shared_->known;
        known_ = true;
        shared_->strangers.remove_if([this](const auto& s) { return s.session == this; });
        return true;
    }

    HTTPServer::Shared* shared_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<Parser> parser_;
    std::unique_ptr<HTTPConnection> connection_;
    std::array<char, kPieceBytes> piece_{};
    std::string path_;
    std::optional<fnd::TransferProgress> progress_;  // of the body being read or the answer being sent
    bool keepAlive_ = false;
    bool known_ = false;  // a request of it has shown the code
    std::size_t drained_ = 0;
};

// A new connection joins the strangers, closing one when they are as many as they may be.
void admit(HTTPServer::Shared* shared, tcp::socket socket) {
    beast::error_code ec;
    const auto peer = socket.remote_endpoint(ec);
    const std::string address = ec ? std::string() : peer.address().to_string();
    const auto now = std::chrono::steady_clock::now();
    std::shared_ptr<Session> evicted;
    {
        std::lock_guard lock(shared->mutex);
        if (!shared->strangers.empty() &&
            shared->strangers.size() >= std::max<std::size_t>(shared->options.maxStrangers, 1)) {
            if (!shared->crowded) fnd::Log::write("HTTP server: connections that show no code are closed to make room");
            shared->crowded = true;
            // A newcomer is looked at before it is closed: a request that came with its connection
            // may already show the code, and a flood of strangers never closes the person's.
            if (!shared->makeRoomFor(address, now, false, evicted) &&
                !(showsTheCode(socket, shared->options.accessCode) && shared->makeRoomFor(address, now, true, evicted)))
                return;  // the socket closes with this scope
        } else {
            shared->crowded = false;
        }
    }
    if (evicted) evicted->evict();
    auto session = std::make_shared<Session>(std::move(socket), *shared);
    {
        std::lock_guard lock(shared->mutex);
        shared->strangers.push_back({session.get(), session, address, now});
    }
    auto connection = shared->connectionClass();
    connection->setDocumentRoot(shared->options.documentRoot);
    session->start(std::move(connection));
}

void accept(HTTPServer::Shared* shared) {
    shared->acceptor->async_accept([shared](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !shared->acceptor->is_open()) return;
        if (!ec) admit(shared, std::move(socket));
        accept(shared);
    });
}

}  // namespace

bool HTTPServer::Shared::makeRoomFor(const std::string& address, std::chrono::steady_clock::time_point now,
                                     bool showsTheCode, std::shared_ptr<Session>& evicted) {
    std::map<std::string, std::size_t> counts{{address, 1}};
    for (const auto& s : strangers) ++counts[s.address];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    // The newcomer's own address first when it ties: a flood from one address closes its own.
    const std::string& from = counts[address] == most->second ? address : most->first;
    const auto hadItsChance = [&](const Stranger& s) {
        return showsTheCode || now - s.arrived >= options.strangerChance;
    };
    auto oldest = std::find_if(strangers.begin(), strangers.end(),
                               [&](const auto& s) { return s.address == from && hadItsChance(s); });
    if (oldest == strangers.end()) {
        // A newcomer whose address floods with connections younger than their chance closes itself.
        if (from == address && counts[address] > 1) return false;
        oldest = std::find_if(strangers.begin(), strangers.end(), hadItsChance);
        if (oldest == strangers.end()) return false;
    }
    evicted = oldest->owner.lock();
    strangers.erase(oldest);
    return true;
}

HTTPServer::HTTPServer(ConnectionClass connectionClass) : connectionClass_(std::move(connectionClass)) {}

HTTPServer::~HTTPServer() { stop(); }

bool HTTPServer::start(const Options& options, std::string* error) {
    stop();
    auto shared = std::make_shared<Shared>();
    shared->options = options;
    shared->connectionClass = connectionClass_;
    try {
        const auto address = asio::ip::make_address(options.address);
        tcp::endpoint endpoint(address, options.port);
        shared->acceptor.emplace(shared->io);
        shared->acceptor->open(endpoint.protocol());
        shared->acceptor->set_option(asio::socket_base::reuse_address(true));
        shared->acceptor->bind(endpoint);
        shared->acceptor->listen();
        port_ = shared->acceptor->local_endpoint().port();
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
    accept(shared.get());
    shared->thread = std::thread([io = &shared->io] { io->run(); });
    shared_ = std::move(shared);
    return true;
}

void HTTPServer::stop() {
    if (!shared_) return;
    shared_->io.stop();
    if (shared_->thread.joinable()) shared_->thread.join();
    beast::error_code ec;
    shared_->acceptor->close(ec);
    // A reply still being made on the main thread keeps the sessions until it is done; it then goes
    // to the stopped server and is dropped with it.
    shared_.reset();
}

bool HTTPServer::isRunning() const { return shared_ != nullptr; }

}  // namespace svc
