/*
 * Runs a loopback listener on its own threads and turns each drawing made on the main thread into
 * numbered changes that open pages catch up on. Shared is the meeting point: the main thread
 * stores drawings in it under the mutex and wakes the connections, which then fetch what they
 * lack. Input travels the other way, posted to the main run loop and dropped once the server has
 * stopped. A new connection is listed as a stranger first and moves to the owner's list through
 * ownerJoined(). start() has the routes and a first drawing ready before any thread runs, and
 * stop() joins the threads before it frees what they use.
 */
#include "Platform/web/ScreenServer.h"

#include <openssl/rand.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Platform/foundation/AcceptBackoff.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/Application.h"
#include "Platform/web/PageVisibility.h"
#include "Platform/web/ScreenConnection.h"
#include "Platform/web/ScreenRoutes.h"

namespace web {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

// Gives two hex digits per byte, so 16 bytes make 32 characters. It throws when the random source
// fails, so a predictable token is never returned.
std::string randomToken(std::size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    if (RAND_bytes(buf.data(), static_cast<int>(buf.size())) != 1) throw std::runtime_error("no random bytes");
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : buf) {
        // High half first: the byte 0xA7 becomes "a7".
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// State shared between the main thread and the server's threads.
struct ScreenServer::Shared : ScreenConnection::Server {
    // Guards the drawings, the stopping flag and both connection lists once the threads run. It is
    // not recursive, so no method may call another that locks it while holding it.
    std::mutex mutex;
    // The whole drawing at `version`, and the latest changes, each with the version it leads to.
    std::string state = "{}";
    // 0 means nothing has been drawn; a page's `sent` uses 0 in the same sense.
    std::uint64_t version = 0;
    // Oldest first, with consecutive versions; nextDrawing() relies on there being no gaps.
    std::deque<std::pair<std::uint64_t, std::string>> changes;
    bool stopping = false;
    // Set by the main thread; server threads post input through it while the server lives.
    std::weak_ptr<bool> alive;
    ScreenServer* owner = nullptr;

    Options options;
    std::unique_ptr<ScreenRoutes> routing;
    std::optional<asio::io_context> io;
    // Keeps io.run() from returning while no operation is pending.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<asio::steady_timer> acceptRetry;
    fnd::AcceptBackoff acceptBackoff;
    // `full` and `crowded` remember that the condition was logged, so a long spell of it yields
    // one line rather than one per connection.
    bool full = false;
    bool crowded = false;
    std::vector<std::thread> threads;
    // The owner's connections, and the strangers' in the order they came.
    std::map<const ScreenConnection*, std::weak_ptr<ScreenConnection>> connections;
    struct Stranger {
        const ScreenConnection* connection;
        std::weak_ptr<ScreenConnection> owner;
        std::chrono::steady_clock::time_point arrived;
    };
    std::list<Stranger> strangers;

    const ScreenRoutes& routes() const override { return *routing; }
    ScreenConnection::Timeouts timeouts() const override {
        return {options.readTimeout, options.idleTimeout, options.strangerTimeout, options.transfer};
    }
    std::optional<std::string> nextDrawing(std::uint64_t& sent) override;
    bool ownerJoined(const ScreenConnection& connection) noexcept override;
    void closed(const ScreenConnection& connection) noexcept override;

    bool startThreads();
    void acceptNext();
    void onAccept(const beast::error_code& ec, tcp::socket socket);
    void retryAccept(const beast::error_code& ec);
    void take(tcp::socket socket);
};

namespace {

// How many changes are kept for pages that fall behind; a page further behind gets the whole drawing.
constexpr std::size_t kKeptChanges = 32;

// The task holds only a weak pointer to the flag. stop() replaces that flag, so a task still
// queued by then finds it expired and does nothing.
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

// Keeps a server thread serving when a handler throws (memory, most likely): the connection
// whose handler it was ends, the others go on.
void serve(asio::io_context& io) {
    // An exception leaves run() without stopping the context, so it can simply be called again. A
    // normal return means the context was stopped, and the thread ends.
    for (;;) {
        try {
            io.run();
            return;
        } catch (const std::exception& e) {
            fnd::logf("Screen server: %@", e.what());
        }
    }
}

}  // namespace

// The changes since drawing `sent`, or the whole drawing when the page has none yet or missed
// changes no longer kept.
std::optional<std::string> ScreenServer::Shared::nextDrawing(std::uint64_t& sent) {
    std::lock_guard lock(mutex);
    if (version == sent) return std::nullopt;
    std::string frames;
    // The kept changes suffice only if the oldest leads to `sent` + 1 or earlier. With `sent` 5
    // and version 8, a front of 6 gives changes 6, 7 and 8; a front of 7 means change 6 is gone,
    // so the whole drawing goes out.
    if (sent != 0 && !changes.empty() && changes.front().first <= sent + 1) {
        for (const auto& [leadsTo, change] : changes)
            if (leadsTo > sent) frames += "data: " + change + "\n\n";
    } else {
        frames = "data: " + state + "\n\n";
    }
    sent = version;
    return frames;
}

bool ScreenServer::Shared::ownerJoined(const ScreenConnection& connection) noexcept {
    std::lock_guard lock(mutex);
    auto stranger = std::find_if(strangers.begin(), strangers.end(),
                                 [&](const auto& entry) { return entry.connection == &connection; });
    // take() has already evicted it, or it was never listed.
    if (stranger == strangers.end()) return false;
    if (connections.size() >= options.maxConnections) {
        if (!full) fnd::logf("Screen server has %@ connections of the page open; it refuses more", connections.size());
        full = true;
        return false;
    }
    full = false;
    connections.emplace(stranger->connection, std::move(stranger->owner));
    strangers.erase(stranger);
    return true;
}

// The connection may be in either list or in neither; removing it where it is absent does nothing.
void ScreenServer::Shared::closed(const ScreenConnection& connection) noexcept {
    std::lock_guard lock(mutex);
    connections.erase(&connection);
    strangers.remove_if([&](const auto& entry) { return entry.connection == &connection; });
}

// Asks for at least one thread, even when the option is 0. If a later one cannot start, the server
// goes on with those it has; only having none is a failure.
bool ScreenServer::Shared::startThreads() {
    for (std::size_t i = 0; i < std::max<std::size_t>(options.threads, 1); ++i) {
        try {
            threads.emplace_back([this] { serve(*io); });
        } catch (const std::system_error& e) {
            fnd::logf("Screen server could not start a thread: %@", e.what());
            break;
        }
    }
    return !threads.empty();
}

void ScreenServer::Shared::acceptNext() {
    try {
        // Each accepted socket gets a strand of its own, so handlers run through it never overlap,
        // even with several threads.
        acceptor->async_accept(asio::make_strand(*io), [this](const beast::error_code& ec, tcp::socket socket) {
            onAccept(ec, std::move(socket));
        });
    } catch (const std::exception& e) {
        fnd::logf("Screen server: %@", e.what());
        retryAccept(asio::error::no_memory);
    }
}

void ScreenServer::Shared::onAccept(const beast::error_code& ec, tcp::socket socket) {
    // The accept was cancelled, so the loop ends here instead of arming another.
    if (ec == asio::error::operation_aborted) return;
    if (ec) return retryAccept(ec);
    acceptBackoff.succeeded();
    try {
        take(std::move(socket));
    } catch (const std::exception& e) {
        fnd::logf("Screen server dropped a connection: %@", e.what());
    }
    acceptNext();
}

void ScreenServer::Shared::retryAccept(const beast::error_code& ec) {
    // Asked before failed() records this failure, so only the first of a row is logged.
    if (!acceptBackoff.failing()) fnd::logf("Screen server cannot accept connections for now: %@", ec.message());
    acceptRetry->expires_after(acceptBackoff.failed());
    acceptRetry->async_wait([this](const beast::error_code& e) {
        if (!e) acceptNext();
    });
}

// A new connection joins the strangers; when they are as many as they may be, the oldest of them
// that has had its chance makes room, so that strangers never keep the owner's next connection out
// and never close it before it could show the token. While every stranger is younger, the newcomer
// is closed (with `socket`, as this returns).
void ScreenServer::Shared::take(tcp::socket socket) {
    std::shared_ptr<ScreenConnection> connection, evicted;
    {
        std::lock_guard lock(mutex);
        const auto now = std::chrono::steady_clock::now();
        if (!strangers.empty() && strangers.size() >= std::max<std::size_t>(options.maxStrangers, 1)) {
            if (!crowded) fnd::Log::write("Screen server closes connections that have not shown the token in time");
            crowded = true;
            // With the default 64 strangers and 500 ms, a 65th connection is closed if the oldest
            // came 300 ms ago, and replaces it if that came 600 ms ago.
            if (now - strangers.front().arrived < options.strangerChance) return;
            evicted = strangers.front().owner.lock();
            strangers.pop_front();
        } else {
            crowded = false;
        }
        // The list keeps only a weak pointer, so being listed does not keep a connection alive.
        connection = std::make_shared<ScreenConnection>(std::move(socket), *this);
        strangers.push_back({connection.get(), connection, now});
    }
    // Done after the lock is released, because a connection may call back into closed() or
    // ownerJoined(), which take the same mutex.
    if (evicted) evicted->evict();
    connection->start();
}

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

// A drawing without changes is skipped, except the very first, which must set version 1. State,
// version and change are updated under one lock, so nextDrawing() never sees them out of step.
void ScreenServer::deliver(ScreenSnapshot::Drawing drawing) {
    std::vector<std::shared_ptr<ScreenConnection>> connections;
    {
        std::lock_guard lock(shared_->mutex);
        if (drawing.change.empty() && shared_->version > 0) return;
        shared_->state = std::move(drawing.full);
        ++shared_->version;
        shared_->changes.emplace_back(shared_->version, std::move(drawing.change));
        // At version 34 the front leads to 3: a page at 2 still gets changes, a page at 1 the
        // whole drawing.
        if (shared_->changes.size() > kKeptChanges) shared_->changes.pop_front();
        if (!shared_->stopping)
            for (const auto& [_, connection] : shared_->connections)
                if (auto c = connection.lock()) connections.push_back(std::move(c));
    }
    // Outside the lock, since a woken connection may ask for nextDrawing(); the strong pointers
    // keep each alive through the call.
    for (const auto& c : connections) c->wake();
}

bool ScreenServer::start() {
    auto s = shared_;
    // `io` is set exactly while the server is started, so a second call changes nothing.
    if (s->io) return true;
    s->options = options_;
    s->io.emplace();
    s->acceptor = std::make_unique<tcp::acceptor>(*s->io);
    s->acceptRetry = std::make_unique<asio::steady_timer>(*s->io);
    beast::error_code ec;
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), options_.port);
    s->acceptor->open(endpoint.protocol(), ec);
    // Each step runs only if the ones before it succeeded, so `ec` keeps the first failure.
    if (!ec) s->acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) s->acceptor->bind(endpoint, ec);
    if (!ec) s->acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        fnd::logf("Screen server could not listen on port %d: %@", options_.port, ec.message());
        stop();
        return false;
    }
    // Read back because port 0 lets the system choose; the routes and url() need the real number.
    port_ = s->acceptor->local_endpoint().port();
    // Shared owns the routes, so a strong pointer in their callbacks would form a cycle and
    // neither would be freed.
    const std::weak_ptr<Shared> weak = s;
    s->routing = std::make_unique<ScreenRoutes>(
        ScreenRoutes::Setup{.token = token_,
                            .port = port_,
                            .resources = fnd::Files::resourcesDir(),
                            .icons = fnd::Files::documentsPath("Icons"),
                            .documents = fnd::Files::documentsDir(),
                            .favicon = options_.favicon},
        [weak] {
            auto shared = weak.lock();
            std::lock_guard lock(shared->mutex);
            return shared->state;
        },
        [weak](ScreenRoutes::MainTask task) {
            if (auto shared = weak.lock())
                postToMain(shared, [weak, task = std::move(task)] {
                    // Checked again on the main thread, as the server may have stopped after the
                    // task was posted.
                    if (auto server = weak.lock(); server && server->owner) task(server->owner->snapshot_);
                });
        });
    s->stopping = false;
    PageVisibility::forgetPages();
    s->owner = this;
    s->alive = alive_;
    ui::Application::shared().setDisplayObserver([this] { publish(); });
    // Draws before the first accept, so no page is given the initial "{}".
    publish();
    // The status bar's clock: only the window's own node is described again.
    clockTimer_ = fnd::RunLoop::main().scheduleTimer(30, true, [this](fnd::Timer&) { publishClock(); });
    s->work.emplace(s->io->get_executor());
    s->acceptNext();
    if (!s->startThreads()) {
        stop();
        return false;
    }
    return true;
}

// Does nothing when not started, so the destructor may call it after an explicit stop. The main
// thread's sources end first, then the threads, then the objects they used.
void ScreenServer::stop() {
    auto s = shared_;
    if (!s->io) return;
    *alive_ = false;
    // Dropping the old flag expires the queued tasks; the new one serves a later start().
    alive_ = std::make_shared<bool>(true);
    if (clockTimer_) clockTimer_->invalidate();
    ui::Application::shared().setDisplayObserver(nullptr);
    {
        std::lock_guard lock(s->mutex);
        s->stopping = true;
        s->owner = nullptr;
    }
    s->io->stop();
    // The mutex must be free here: a handler still finishing may wait for it, and join() would
    // then never return.
    for (auto& thread : s->threads) thread.join();
    s->threads.clear();
    s->work.reset();
    // The timer and the acceptor refer to the context, so they go before it.
    s->acceptRetry.reset();
    s->acceptor.reset();
    // Destroying the context ends the connections with their pending operations.
    s->io.reset();
    // Goes after the context, since connections that end with it hold a server whose routes()
    // returns this object.
    s->routing.reset();
}

}  // namespace web
