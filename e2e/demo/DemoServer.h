#pragma once
// The end of every demo program: serves the window to the browser on loopback, prints the address
// ("Screen: URL", which the browser tests wait for) and runs the main run loop until SIGINT or SIGTERM.
#include <csignal>
#include <iostream>

#include "Platform/foundation/RunLoop.h"
#include "Platform/web/ScreenServer.h"

namespace demo {

inline int serveUntilStopped(unsigned short port) {
    web::ScreenServer::Options options;
    options.port = port;
    web::ScreenServer server(options);
    if (!server.start()) return 1;
    std::cout << "Screen: " << server.url() << std::endl;
    auto stop = [](int) { fnd::RunLoop::main().stop(); };
    std::signal(SIGINT, stop);
    std::signal(SIGTERM, stop);
    fnd::RunLoop::main().run();
    server.stop();
    return 0;
}

}  // namespace demo
