// brivane: one process is one device. It serves its screen to a browser on loopback, runs the
// launch sequence and then the main run loop until it is interrupted or the restart prompt ends it.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Classes/ledger/core/LedgerWiring.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BackupFile.h"
#include "Classes/ledger/exchange/LedgerReplacement.h"
#include "Classes/ledger/exchange/MyHTTPConnection.h"
#include "Classes/ledger/sync/SyncDriver.h"
#include "Classes/screens/app/AppRestart.h"
#include "Classes/screens/app/Suicide.h"
#include "Classes/screens/app/iBrivaneAppDelegate.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/FolderLock.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/SqliteClock.h"
#include "Platform/foundation/StopSignals.h"
#include "Platform/services/PdfRenderer.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/ScreenFaults.h"
#include "Platform/web/ScreenInput.h"
#include "Platform/web/ScreenServer.h"

namespace {

// The file in Documents where the running app leaves its address for a second start.
constexpr const char* kAddressNote = ".brivane-address";

struct Options {
    std::string documents = fnd::Files::defaultDocumentsDir();
    ui::DeviceKind device = ui::DeviceKind::Tablet;
    unsigned short port = 0;
    bool driver = false;
    // A test sets the clock (with --clock, or through the driver); otherwise it is the system's.
    bool testClock = false;
};

void usage(std::ostream& out) {
    out << "Usage: brivane [options]\n"
           "  --documents DIR   the device's Documents folder (default: "
        << fnd::Files::defaultDocumentsDir()
        << ")\n"
           "  --device KIND     phone, large-phone or tablet (default: tablet)\n"
           "  --port N          the screen's port on 127.0.0.1 (default: one the system picks)\n"
           "  --driver          tests: perform the commands read from standard input (see SyncDriver.h)\n"
           "  --clock TIME      tests: start the clock at the local time \"yyyy-MM-dd HH:mm:ss\"\n"
           "  --help            show this text\n";
}

std::optional<unsigned short> parsePort(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 65535) return std::nullopt;
    return static_cast<unsigned short>(value);
}

// The options that take a value: each answers why it refuses a value, or nothing when it takes it.
struct ValueOption {
    const char* name;
    std::optional<std::string> (*apply)(const std::string& value, Options& options);
};

constexpr ValueOption kValueOptions[] = {
    {"--documents",
     [](const std::string& value, Options& options) -> std::optional<std::string> {
         if (value.empty()) return "needs a folder";
         options.documents = value;
         return std::nullopt;
     }},
    {"--device",
     [](const std::string& value, Options& options) -> std::optional<std::string> {
         const auto kind = ui::Device::kindFromName(value);
         if (!kind) return "must be phone, large-phone or tablet";
         options.device = *kind;
         return std::nullopt;
     }},
    {"--port",
     [](const std::string& value, Options& options) -> std::optional<std::string> {
         const auto port = parsePort(value);
         if (!port) return "must be a number from 0 to 65535";
         options.port = *port;
         return std::nullopt;
     }},
    {"--clock",
     [](const std::string& value, Options& options) -> std::optional<std::string> {
         if (!SyncDriver::setClock(value)) return "must be a local time yyyy-MM-dd HH:mm:ss";
         options.testClock = true;
         return std::nullopt;
     }},
};

// Answers the exit status when the program should not start (help or a wrong argument).
std::optional<int> parseArguments(int argc, char** argv, Options& options) {
    auto refuse = [](const std::string& message) {
        std::cerr << "brivane: " << message << "\n";
        usage(std::cerr);
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(std::cout);
            return 0;
        }
        if (arg == "--driver") {
            options.driver = true;
            options.testClock = true;
            continue;
        }
        const auto* option = std::find_if(std::begin(kValueOptions), std::end(kValueOptions),
                                          [&](const ValueOption& o) { return arg == o.name; });
        if (option == std::end(kValueOptions)) return refuse("unknown option \"" + arg + "\"");
        if (i + 1 >= argc) return refuse(arg + " needs a value");
        const std::string value = argv[++i];
        if (auto why = option->apply(value, options)) return refuse(arg + " " + *why + ", not \"" + value + "\"");
    }
    return std::nullopt;
}

// The test driver: each line of standard input is performed on the main thread and answered on
// standard output as one line "driver: <reply>".
void readDriverCommands() {
    std::string line;
    while (std::getline(std::cin, line)) {
        fnd::RunLoop::main().post([line] { std::cout << "driver: " << SyncDriver::performLine(line) << std::endl; });
    }
}

// Before the ledger opens: rights wider than the owner's are taken back, and what an earlier run
// left half-done or behind is cleared.
void prepareDocuments() {
    const std::string documents = fnd::Files::documentsDir();
    const std::vector<std::string> narrowed = fnd::Files::narrowToOwner(documents);
    if (!narrowed.empty())
        fnd::logf("Others could read %@ (%d files and folders); they are now the owner's alone", documents,
                  static_cast<int>(narrowed.size()));
    LedgerReplacement::clearInterruptedReplacement();
    // A document an earlier run was handed waited for an answer that run never got.
    fnd::Files::remove(ui::Application::documentInbox());
    fnd::Files::remove(web::ScreenInput::documentArrivals());
    // Uploads an earlier run was writing when it ended.
    fnd::Files::remove(MyHTTPConnection::partFolder(Utilities::getWWWRoot()));
    if (const int stale = fnd::Files::removeStaleTempDirs(); stale > 0)
        fnd::logf("Removed %d temporary folders of earlier runs", stale);
}

// One run of the app on its Documents folder: serves the screen at the handed-over address when
// there is one (a restart), else at a new one, until the run loop stops. The address is kept in
// `address` for a restart.
int serve(const Options& options, AppRestart::Address& address) {
    fnd::Files::setDocumentsDir(options.documents);
    // Held until the run ends. A folder that cannot be opened gets no lock: the ledger's open
    // then says why on the page.
    fnd::FolderLock documentsLock(fnd::Files::documentsDir(), kAddressNote);
    if (documentsLock.state() == fnd::FolderLock::State::HeldElsewhere) {
        std::cerr << "brivane: another Brivane is running on " << fnd::Files::documentsDir();
        if (!documentsLock.holderNote().empty()) std::cerr << ". Open " << documentsLock.holderNote();
        std::cerr << std::endl;
        return 1;
    }
    LedgerWiring::connect();
    prepareDocuments();
    fnd::SqliteClock::install();
    fnd::RunLoop::main().adoptCurrentThread();
    ui::catchScreenFaultsInRunLoop();
    ui::Device::setKind(options.device);

    auto& application = ui::Application::shared();
    application.setDisplayName("Brivane");
    // Documents handed to the app: a file dropped on the page opens as on the device.
    std::vector<std::string> documentTypes = BackupFile::extensions();
    documentTypes.insert(documentTypes.end(), {"ofx", "qfx", "csv"});
    application.setDocumentTypes(std::move(documentTypes));
    iBrivaneAppDelegate delegate;
    application.setDelegate(&delegate);

    auto server = std::make_unique<web::ScreenServer>(
        web::ScreenServer::Options{.port = address.port ? address.port : options.port, .token = address.token});
    if (!server->start() && address.port) {
        fnd::logf("Brivane could not take its port %d again; it serves a new address", address.port);
        server = std::make_unique<web::ScreenServer>(web::ScreenServer::Options{.port = options.port, .token = {}});
        server->start();
    }
    if (server->port() == 0) {
        std::cerr << "brivane: cannot serve the screen on 127.0.0.1 port " << options.port << "\n";
        return 1;
    }
    address = {server->port(), server->token()};
    documentsLock.leaveNote(server->url());
    fnd::logf("Brivane started on %@", fnd::Files::documentsDir());
    std::cout << "Brivane (" << ui::Device::kindName(options.device) << ") is running. Open " << server->url()
              << std::endl;

    application.launch();
    if (options.driver) std::thread(readDriverCommands).detach();
    fnd::RunLoop::main().run();

    server->stop();
    application.closeWindow();
    application.setDelegate(nullptr);
    Utilities::detachDataBase();
    svc::PdfRenderer::endBrowser();
    fnd::Files::removeTempDir();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (auto status = parseArguments(argc, argv, options)) return *status;
    // After the app's own restart a test's clock runs on from where it stood, not from --clock.
    if (const auto clock = AppRestart::takeHandedClock(); clock && options.testClock)
        fnd::Clock::setRunningFrom(*clock);

    fnd::StopSignals::block();
    fnd::StopSignals::stopMainRunLoopOnSignal();

    // The ledger holds every figure, the lock passcode and the group password.
    fnd::Files::makeNewFilesPrivate();

    AppRestart::Address address = AppRestart::takeHandedAddress().value_or(AppRestart::Address{});
    const int status = serve(options, address);
    if (status != 0 || !Suicide::restartRequested()) return status;
    // The restart prompt ended the run: the program runs again in this process, at the same address.
    std::cout << "Starting Brivane again" << std::endl;
    AppRestart::runAgain(argv, address, options.testClock ? std::optional<double>(fnd::Clock::now()) : std::nullopt);
    return Suicide::kRestartExitStatus;
}
