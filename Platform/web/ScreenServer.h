#pragma once
// Serves the app's window to a browser on loopback. Every path starts with a random token
// (http://127.0.0.1:PORT/TOKEN/); other requests are refused. The page receives each new
// drawing of the screen as a server-sent event and posts the user's input back.
//
// Threads: the server accepts and answers on its own threads; input is handed to the main run
// loop with fnd::RunLoop::main().post, and drawings are made on the main thread whenever the
// model changes. The model is only touched on the main thread.
//
//   web::ScreenServer server({.port = 0});   // 0: a port chosen by the system
//   if (!server.start()) return 1;
//   std::cout << "Open " << server.url() << std::endl;
//   fnd::RunLoop::main().run();
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "Platform/foundation/RunLoop.h"
#include "Platform/web/ScreenSnapshot.h"

namespace web {

class ScreenServer {
public:
    struct Options {
        unsigned short port = 0;
        std::string token;  // random when empty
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
    // Main thread: applies one input event of a page and acknowledges it in the next drawing.
    void applyInput(const fnd::Value& event);
    // The number of distinct drawings published so far.
    std::uint64_t version() const;

    // State shared with the server threads.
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
