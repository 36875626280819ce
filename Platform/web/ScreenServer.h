#pragma once
// Serves the app's window to a browser on loopback. Every path starts with a random token
// (http://127.0.0.1:PORT/TOKEN/); other requests are refused, before their body is read
// (ScreenRoutes says what is served). The page receives what changed in each new drawing of the
// screen as a server-sent event (ScreenSnapshot says what a drawing holds) and posts the user's
// input back, one event at a time; each drawing names the last event it has seen.
//
// Threads: a small pool of the server's own threads accepts and answers every connection
// asynchronously (ScreenConnection); input is handed to the main run loop with
// fnd::RunLoop::main().post, and drawings are made on the main thread whenever the model changes.
// The model is only touched on the main thread. A failure of the server's resources (threads,
// descriptors, memory) is logged and waited out; it never ends the app.
//
//   web::ScreenServer server({.port = 0});   // 0: a port chosen by the system
//   if (!server.start()) return 1;
//   std::cout << "Open " << server.url() << std::endl;
//   fnd::RunLoop::main().run();
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/TransferProgress.h"
#include "Platform/web/ScreenSnapshot.h"

namespace web {

class ScreenServer {
public:
    struct Options {
        unsigned short port = 0;
        std::string token{};  // random when empty
        // The threads that serve every connection. A request's work is small, and with one, requests
        // are handed to the main thread in the order they were read in full, whatever their connection.
        std::size_t threads = 1;
        // Open connections whose requests carry the run's token, the pages' event streams included;
        // a request beyond them is answered 503.
        std::size_t maxConnections = 64;
        // A request header must arrive within the read time-out; a body and an answer go on while
        // they move `transfer.minBytes` within every `transfer.idle`; a connection without a request
        // in progress is closed after the idle time-out (not the event stream).
        std::chrono::milliseconds readTimeout{30000};
        std::chrono::milliseconds idleTimeout{30000};
        fnd::TransferProgress::Rule transfer{};
        std::string favicon = "Icon60.png";  // an app image (fnd::ImageCatalog)
        // A new connection is a stranger until a request header of it carries the run's token. At
        // most `maxStrangers` are kept, each must send that header within `strangerTimeout`, and they
        // never take one of the owner's `maxConnections`: idle connections of another local process
        // cannot lock the owner out. Each stranger has `strangerChance` to show the token untouched;
        // after that the oldest is closed to make room for a new one, and while all are younger a new
        // one is closed at once.
        std::size_t maxStrangers = 64;
        std::chrono::milliseconds strangerChance{500};
        std::chrono::milliseconds strangerTimeout{2000};
    };

    explicit ScreenServer(Options options);
    ScreenServer() : ScreenServer(Options{}) {}
    ~ScreenServer();
    ScreenServer(const ScreenServer&) = delete;
    ScreenServer& operator=(const ScreenServer&) = delete;

    // Binds 127.0.0.1, starts serving and draws the first screen. Main thread.
    bool start();
    void stop();
    unsigned short port() const { return port_; }
    const std::string& token() const { return token_; }
    // http://127.0.0.1:PORT/TOKEN/
    std::string url() const;

    // Main thread: draws the screen now and hands what changed to the pages.
    void publish();
    // Main thread: the status bar's clock; only the window's own node is drawn again.
    void publishClock();
    // The last drawing's id index (main thread; input is routed through it).
    const ScreenSnapshot& snapshot() const { return snapshot_; }
    // The number of distinct drawings published so far.
    std::uint64_t version() const;

    // State shared with the server's threads.
    struct Shared;

private:
    void deliver(ScreenSnapshot::Drawing drawing);

    std::shared_ptr<Shared> shared_;
    Options options_;
    std::string token_;
    unsigned short port_ = 0;
    ScreenSnapshot snapshot_;
    fnd::TimerRef clockTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A random token of `bytes` bytes as lower-case hex.
std::string randomToken(std::size_t bytes = 16);

}  // namespace web
