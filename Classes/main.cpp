// brivane: one process is one device.
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/RunLoop.h"

namespace {

void usage() {
    std::cout << "Usage: brivane [options]\n"
                 "  --documents DIR   the device's Documents folder (default: "
              << fnd::Files::defaultDocumentsDir()
              << ")\n"
                 "  --help            show this text\n";
}

void onSignal(int) { fnd::RunLoop::main().stop(); }

}  // namespace

int main(int argc, char** argv) {
    std::string documents = fnd::Files::defaultDocumentsDir();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else if (arg == "--documents" && i + 1 < argc) {
            documents = argv[++i];
        } else {
            std::cerr << "brivane: unknown option " << arg << "\n";
            usage();
            return 2;
        }
    }
    fnd::Files::setDocumentsDir(documents);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    fnd::logf("Brivane started on %@", fnd::Files::documentsDir());
    fnd::RunLoop::main().run();
    return 0;
}
