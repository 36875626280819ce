// brivane: one process is one device.
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>

#include "Classes/core/Utilities.h"
#include "Classes/core/db.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/SqliteClock.h"

namespace {

void usage() {
    std::cout << "Usage: brivane [options]\n"
                 "  --documents DIR   the device's Documents folder (default: "
              << fnd::Files::defaultDocumentsDir()
              << ")\n"
                 "  --device KIND     phone, large-phone or tablet (default: tablet)\n"
                 "  --help            show this text\n";
}

// Handles both SIGINT and SIGTERM by stopping the main loop, which lets main() go on past run().
void onSignal(int) { fnd::RunLoop::main().stop(); }

}  // namespace

int main(int argc, char** argv) {
    std::string documents = fnd::Files::defaultDocumentsDir();
    std::string device = "tablet";
    // A value option matches only when a word follows it, and `++i` then consumes that word. So
    // "--documents" as the last argument, or "--device watch", falls through to the error branch
    // and exits with 2.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else if (arg == "--documents" && i + 1 < argc) {
            documents = argv[++i];
        } else if (arg == "--device" && i + 1 < argc &&
                   (std::strcmp(argv[i + 1], "phone") == 0 || std::strcmp(argv[i + 1], "large-phone") == 0 ||
                    std::strcmp(argv[i + 1], "tablet") == 0)) {
            device = argv[++i];
        } else {
            std::cerr << "brivane: unknown option " << arg << "\n";
            usage();
            return 2;
        }
    }
    // The folder, the SQLite clock and the device kind are all set before the first database call
    // below, so opening, creating or upgrading already runs with them.
    fnd::Files::setDocumentsDir(documents);
    fnd::SqliteClock::install();
    fnd::RunLoop::main().adoptCurrentThread();
    // Holds its own copy of the kind; "phone" and "large-phone" both answer false.
    db::setDeviceIsTablet([device] { return device == "tablet"; });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    fnd::logf("Brivane started on %@", fnd::Files::documentsDir());
    // The first SQL call opens the database, creating or upgrading it.
    if (!Utilities::theDateBase()) fnd::Log::write("brivane: the database could not be opened");
    // Blocks until the loop is stopped, so the database is detached only afterwards.
    fnd::RunLoop::main().run();
    Utilities::detachDataBase();
    return 0;
}
