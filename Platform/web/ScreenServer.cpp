#include "Platform/web/ScreenServer.h"

#include <openssl/rand.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <deque>
#include <filesystem>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/ImageCatalog.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Geometry.h"
#include "Platform/web/ScreenInput.h"

namespace web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::string randomToken(std::size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    if (RAND_bytes(buf.data(), static_cast<int>(buf.size())) != 1) throw std::runtime_error("no random bytes");
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : buf) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// State shared between the main thread and the server threads.
struct ScreenServer::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    // The whole drawing at `version`, and the latest changes, each with the version it leads to.
    std::string state = "{}";
    std::uint64_t version = 0;
    std::deque<std::pair<std::uint64_t, std::string>> changes;
    bool stopping = false;
    std::string token;
    unsigned short port = 0;
    std::string resources;
    std::string documents;

    asio::io_context io;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::thread acceptThread;
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
    };
    std::list<Connection> connections;
    std::set<std::shared_ptr<tcp::socket>> sockets;
    // Set by the main thread; server threads post input through it while the server lives.
    std::weak_ptr<bool> alive;
    ScreenServer* owner = nullptr;
};

namespace {

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

std::string mimeFor(const std::string& path) {
    auto ends = [&](const char* ext) {
        const std::string e = ext;
        return path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0;
    };
    if (ends(".html")) return "text/html; charset=utf-8";
    if (ends(".js")) return "text/javascript; charset=utf-8";
    if (ends(".css")) return "text/css; charset=utf-8";
    if (ends(".png")) return "image/png";
    if (ends(".jpg") || ends(".jpeg")) return "image/jpeg";
    if (ends(".gif")) return "image/gif";
    if (ends(".svg")) return "image/svg+xml";
    if (ends(".json")) return "application/json";
    return "application/octet-stream";
}

Response reply(const Request& req, http::status status, std::string body, std::string type = "text/plain; charset=utf-8") {
    Response res{status, req.version()};
    res.set(http::field::content_type, type);
    res.set(http::field::cache_control, "no-store");
    res.set("X-Content-Type-Options", "nosniff");
    res.keep_alive(req.keep_alive());
    res.body() = std::move(body);
    res.prepare_payload();
    return res;
}

// `relative` inside `root`, or nullopt when it would leave it (.., links) or does not exist.
std::optional<std::string> fileInside(const std::string& root, const std::string& relative) {
    if (root.empty() || relative.empty() || relative.find('\0') != std::string::npos) return std::nullopt;
    std::error_code ec;
    const auto base = std::filesystem::weakly_canonical(root, ec);
    if (ec) return std::nullopt;
    const auto full = std::filesystem::weakly_canonical(base / std::filesystem::path(relative).relative_path(), ec);
    if (ec) return std::nullopt;
    const auto rel = full.lexically_relative(base);
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    if (!std::filesystem::is_regular_file(full, ec)) return std::nullopt;
    return full.string();
}

std::string percentDecode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool hostAllowed(const Request& req, unsigned short port) {
    const std::string host(req[http::field::host]);
    const std::string p = ":" + std::to_string(port);
    return host == "127.0.0.1" + p || host == "localhost" + p;
}

void postToMain(const std::shared_ptr<ScreenServer::Shared>&, std::function<void()> task);

}  // namespace

namespace {

// How many changes are kept for pages that fall behind; a page further behind gets the whole drawing.
constexpr std::size_t kKeptChanges = 32;

// The events that bring a page from drawing `sent` (0: none yet) to the current one: the changes
// since, or the whole drawing when it has none or missed changes no longer kept. Under the lock.
std::string framesSince(const ScreenServer::Shared& s, std::uint64_t& sent) {
    std::string frames;
    if (sent != 0 && !s.changes.empty() && s.changes.front().first <= sent + 1) {
        for (const auto& [version, change] : s.changes)
            if (version > sent) frames += "data: " + change + "\n\n";
    } else {
        frames = "data: " + s.state + "\n\n";
    }
    sent = s.version;
    return frames;
}

void streamEvents(const std::shared_ptr<ScreenServer::Shared>& s, tcp::socket& socket) {
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    beast::error_code ec;
    asio::write(socket, asio::buffer(head), ec);
    std::uint64_t sent = 0;
    while (!ec) {
        std::string frame;
        {
            std::unique_lock lock(s->mutex);
            s->changed.wait_for(lock, std::chrono::seconds(15), [&] { return s->stopping || s->version != sent; });
            if (s->stopping) return;
            if (s->version != sent) {
                frame = framesSince(*s, sent);
            } else {
                frame = ": keep-alive\n\n";
            }
        }
        asio::write(socket, asio::buffer(frame), ec);
    }
}

}  // namespace

ScreenServer::ScreenServer(Options options) : shared_(std::make_shared<Shared>()), options_(std::move(options)) {
    token_ = options_.token.empty() ? randomToken() : options_.token;
}

ScreenServer::~ScreenServer() { stop(); }

std::string ScreenServer::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + token_ + "/"; }

std::uint64_t ScreenServer::version() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->version;
}

void ScreenServer::publish() { deliver(snapshot_.render()); }

void ScreenServer::publishClock() {
    // A drawing of everything is on its way when the model changed.
    if (ui::Application::shared().needsDisplay()) return;
    deliver(snapshot_.renderWindowOnly());
}

void ScreenServer::deliver(ScreenSnapshot::Drawing drawing) {
    {
        std::lock_guard lock(shared_->mutex);
        if (drawing.change.empty() && shared_->version > 0) return;
        shared_->state = std::move(drawing.full);
        ++shared_->version;
        shared_->changes.emplace_back(shared_->version, std::move(drawing.change));
        if (shared_->changes.size() > kKeptChanges) shared_->changes.pop_front();
    }
    shared_->changed.notify_all();
}

void ScreenServer::applyInput(const fnd::Value& event) {
    ScreenInput::apply(event, snapshot_);
    if (event["page"].isString()) snapshot_.inputApplied(event["page"].asString(), event["seq"].asInt());
}

namespace {

Response handle(const std::shared_ptr<ScreenServer::Shared>& s, const Request& req, bool& events) {
    if (!hostAllowed(req, s->port)) return reply(req, http::status::forbidden, "forbidden\n");
    const std::string target(req.target());
    const std::string prefix = "/" + s->token + "/";
    if (target.compare(0, prefix.size(), prefix) != 0) return reply(req, http::status::forbidden, "forbidden\n");
    std::string path = target.substr(prefix.size());
    std::string query;
    if (auto q = path.find('?'); q != std::string::npos) {
        query = path.substr(q + 1);
        path = path.substr(0, q);
    }
    path = percentDecode(path);
    const bool get = req.method() == http::verb::get;
    if (get && (path.empty() || path == "index.html" || path == "screen.js" || path == "screen.css")) {
        const std::string name = path.empty() ? "index.html" : path;
        auto text = fnd::Files::read(fnd::Files::join(s->resources, "web/" + name));
        if (!text) return reply(req, http::status::not_found, "not found\n");
        auto res = reply(req, http::status::ok, *text, mimeFor(name));
        res.set("Content-Security-Policy", "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; frame-src 'self'");
        return res;
    }
    if (get && path == "state") {
        std::lock_guard lock(s->mutex);
        return reply(req, http::status::ok, s->state, "application/json");
    }
    if (get && path == "events") {
        events = true;
        return reply(req, http::status::ok, "");
    }
    if (get && path.rfind("image/", 0) == 0) {
        const std::string name = path.substr(6);
        if (name.rfind("blob:", 0) == 0) {
            if (auto blob = ui::imageBlob(name)) return reply(req, http::status::ok, std::string(blob->second->begin(), blob->second->end()), blob->first);
            return reply(req, http::status::not_found, "not found\n");
        }
        // App images (catalogued icons, then files of the resources), then the user's own icons.
        std::vector<std::pair<std::string, std::string>> places;
        if (auto icon = fnd::ImageCatalog::of(s->resources)->find(name)) places.emplace_back(s->resources, icon->file);
        places.insert(places.end(),
                      {{s->resources, "images/" + name}, {s->resources, name}, {s->documents, "Icons/" + name}});
        for (const auto& [root, relative] : places)
            if (auto file = fileInside(root, relative))
                if (auto bytes = fnd::Files::read(*file)) return reply(req, http::status::ok, *bytes, mimeFor(*file));
        return reply(req, http::status::not_found, "not found\n");
    }
    if (get && path.rfind("files/", 0) == 0) {
        // Documents of web views: only below the resources or the Documents folder.
        const std::string absolute = "/" + path.substr(6);
        for (const auto& root : {s->resources, s->documents}) {
            if (root.empty() || absolute.compare(0, root.size(), root) != 0) continue;
            if (auto file = fileInside(root, absolute.substr(root.size())))
                if (auto bytes = fnd::Files::read(*file)) return reply(req, http::status::ok, *bytes, mimeFor(*file));
        }
        return reply(req, http::status::not_found, "not found\n");
    }
    if (req.method() == http::verb::post && path == "event") {
        auto event = fnd::Value::fromJson(req.body());
        if (!event || !event->isDict()) return reply(req, http::status::bad_request, "bad event\n");
        postToMain(s, [s, ev = *event] {
            if (s->owner) s->owner->applyInput(ev);
        });
        return reply(req, http::status::no_content, "");
    }
    if (req.method() == http::verb::post && path == "document") {
        const std::string name = query.rfind("name=", 0) == 0 ? percentDecode(query.substr(5)) : std::string();
        if (safeFileName(name).empty()) return reply(req, http::status::bad_request, "bad name\n");
        postToMain(s, [name, bytes = req.body()] { ScreenInput::openDocument(name, bytes); });
        return reply(req, http::status::no_content, "");
    }
    if (req.method() == http::verb::post && path == "open") {
        auto body = fnd::Value::fromJson(req.body());
        if (!body || !(*body)["url"].isString()) return reply(req, http::status::bad_request, "bad link\n");
        postToMain(s, [url = (*body)["url"].asString()] { ScreenInput::openURL(url); });
        return reply(req, http::status::no_content, "");
    }
    if (req.method() == http::verb::post && path == "upload") {
        std::uint64_t id = 0;
        if (query.rfind("id=", 0) == 0) id = std::strtoull(query.c_str() + 3, nullptr, 10);
        std::string type(req[http::field::content_type]);
        if (type.rfind("image/", 0) != 0) return reply(req, http::status::unsupported_media_type, "images only\n");
        std::vector<std::uint8_t> bytes(req.body().begin(), req.body().end());
        postToMain(s, [s, id, bytes = std::move(bytes), type]() mutable {
            if (s->owner) ScreenInput::upload(id, std::move(bytes), type, s->owner->snapshot());
        });
        return reply(req, http::status::no_content, "");
    }
    return reply(req, http::status::not_found, "not found\n");
}

void postToMain(const std::shared_ptr<ScreenServer::Shared>& s, std::function<void()> task) {
    std::weak_ptr<bool> alive;
    {
        std::lock_guard lock(s->mutex);
        alive = s->alive;
    }
    fnd::RunLoop::main().post([alive, task = std::move(task)] {
        if (alive.lock()) task();
    });
}

void serveConnection(const std::shared_ptr<ScreenServer::Shared>& s, const std::shared_ptr<tcp::socket>& socket) {
    beast::flat_buffer buffer;
    beast::error_code ec;
    for (;;) {
        http::request_parser<http::string_body> parser;
        parser.body_limit(16 * 1024 * 1024);
        http::read(*socket, buffer, parser, ec);
        if (ec) break;
        const Request& req = parser.get();
        bool events = false;
        Response res = handle(s, req, events);
        if (events && res.result() == http::status::ok) {
            streamEvents(s, *socket);
            break;
        }
        http::write(*socket, res, ec);
        if (ec || !res.keep_alive()) break;
    }
    socket->shutdown(tcp::socket::shutdown_both, ec);
    std::lock_guard lock(s->mutex);
    s->sockets.erase(socket);
}

}  // namespace

bool ScreenServer::start() {
    auto s = shared_;
    beast::error_code ec;
    s->acceptor = std::make_unique<tcp::acceptor>(s->io);
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), options_.port);
    s->acceptor->open(endpoint.protocol(), ec);
    if (!ec) s->acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) s->acceptor->bind(endpoint, ec);
    if (!ec) s->acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        fnd::logf("Screen server could not listen on port %d: %@", options_.port, ec.message());
        return false;
    }
    port_ = s->acceptor->local_endpoint().port();
    s->port = port_;
    s->token = token_;
    s->resources = fnd::Files::resourcesDir();
    s->documents = fnd::Files::documentsDir();
    s->owner = this;
    s->alive = alive_;
    ui::Application::shared().setDisplayObserver([this] { publish(); });
    publish();
    // The status bar's clock: only the window's own node is described again.
    clockTimer_ = fnd::RunLoop::main().scheduleTimer(30, true, [this](fnd::Timer&) { publishClock(); });
    s->acceptThread = std::thread([s] {
        for (;;) {
            auto socket = std::make_shared<tcp::socket>(s->io);
            beast::error_code aec;
            s->acceptor->accept(*socket, aec);
            std::lock_guard lock(s->mutex);
            if (s->stopping) break;
            if (aec) continue;
            // Join the threads of connections that have ended.
            for (auto it = s->connections.begin(); it != s->connections.end();) {
                if (it->done->load()) {
                    it->thread.join();
                    it = s->connections.erase(it);
                } else {
                    ++it;
                }
            }
            s->sockets.insert(socket);
            auto& c = s->connections.emplace_back();
            c.thread = std::thread([s, socket, done = c.done] {
                serveConnection(s, socket);
                done->store(true);
            });
        }
    });
    return true;
}

void ScreenServer::stop() {
    auto s = shared_;
    if (!s->acceptor) return;
    *alive_ = false;
    alive_ = std::make_shared<bool>(true);
    if (clockTimer_) clockTimer_->invalidate();
    ui::Application::shared().setDisplayObserver(nullptr);
    {
        std::lock_guard lock(s->mutex);
        s->stopping = true;
        s->owner = nullptr;
        for (auto& sock : s->sockets) {
            beast::error_code ec;
            sock->shutdown(tcp::socket::shutdown_both, ec);
        }
    }
    s->changed.notify_all();
    beast::error_code ec;
    s->acceptor->cancel(ec);
    // Wake the blocking accept by connecting once.
    {
        tcp::socket poke(s->io);
        poke.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ec);
    }
    if (s->acceptThread.joinable()) s->acceptThread.join();
    s->acceptor->close(ec);
    std::list<Shared::Connection> connections;
    {
        std::lock_guard lock(s->mutex);
        connections.swap(s->connections);
    }
    for (auto& c : connections)
        if (c.thread.joinable()) c.thread.join();
    s->acceptor.reset();
}

}  // namespace web
