#pragma once
// The end of every demo program: serves the window to the browser on loopback, prints the address
// ("Screen: URL", which the browser tests wait for) and runs the main run loop until SIGINT or SIGTERM.
// Each demo's main calls fnd::StopSignals::block() before anything else.
#include <iostream>
#include <optional>
#include <string>

#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/StopSignals.h"
#include "Platform/ui/Device.h"
#include "Platform/web/ScreenServer.h"

namespace demo {

// The arguments of the demos that stand for one device: --documents DIR [--device KIND] [--port N].
struct DeviceOptions {
    std::string documents;
    ui::DeviceKind device = ui::DeviceKind::Tablet;
    unsigned short port = 0;
};

// The options, or nothing after the usage was printed.
inline std::optional<DeviceOptions> parseDeviceOptions(int argc, char** argv, const std::string& program) {
    DeviceOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i], value = argv[i + 1];
        if (arg == "--documents") {
            options.documents = value;
        } else if (arg == "--port") {
            options.port = static_cast<unsigned short>(std::stoi(value));
        } else if (arg == "--device" && ui::Device::kindFromName(value)) {
            options.device = *ui::Device::kindFromName(value);
        } else {
            std::cerr << "usage: " << program << " --documents DIR [--device KIND] [--port N]\n";
            return std::nullopt;
        }
    }
    if (options.documents.empty()) {
        std::cerr << program << ": --documents DIR is needed\n";
        return std::nullopt;
    }
    return options;
}

inline int serveUntilStopped(unsigned short port) {
    web::ScreenServer::Options options;
    options.port = port;
    web::ScreenServer server(options);
    if (!server.start()) return 1;
    std::cout << "Screen: " << server.url() << std::endl;
    fnd::StopSignals::stopMainRunLoopOnSignal();
    fnd::RunLoop::main().run();
    server.stop();
    return 0;
}

}  // namespace demo
