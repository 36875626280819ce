// A Wi-Fi transfer screen of the app (the backup screen unless --screen names another catalogued
// one) on a ledger of its own, served to the browser for the browser tests: the ledger of
// --documents is opened (created when new), the statements of --sql run on it, and the screen shown
// as the settings screens show it, inside a navigation controller.
//
//   brivane_backup_demo --documents DIR [--screen NAME] [--sql FILE] [--port N] [--device KIND]
#include <sqlcipher/sqlite3.h>

#include <iostream>
#include <string>

#include "Classes/ledger/core/LedgerWiring.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/Window.h"
#include "e2e/demo/DemoServer.h"

int main(int argc, char** argv) {
    unsigned short port = 0;
    std::string device = "tablet";
    std::string documents;
    std::string screen = "BackupRestoreViewController";
    std::string sqlFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--port")
            port = static_cast<unsigned short>(std::stoi(argv[i + 1]));
        else if (arg == "--device")
            device = argv[i + 1];
        else if (arg == "--documents")
            documents = argv[i + 1];
        else if (arg == "--screen")
            screen = argv[i + 1];
        else if (arg == "--sql")
            sqlFile = argv[i + 1];
    }
    const auto kind = ui::Device::kindFromName(device);
    if (documents.empty() || !kind || !ScreenCatalogue::isBuilt(screen)) {
        std::cerr
            << "usage: brivane_backup_demo --documents DIR [--screen NAME] [--sql FILE] [--port N] [--device KIND]\n";
        return 2;
    }
    LedgerWiring::connect();
    fnd::RunLoop::main().adoptCurrentThread();
    fnd::Files::setDocumentsDir(documents);
    if (!Utilities::theDateBase()) return 1;
    if (!sqlFile.empty()) {
        const auto sql = fnd::Files::read(sqlFile);
        if (!sql || sqlite3_exec(Utilities::theDateBase(), sql->c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::cerr << "brivane_backup_demo: the statements of " << sqlFile << " failed\n";
            return 1;
        }
    }
    ui::Device::setKind(*kind);
    auto& app = ui::Application::shared();
    app.setDisplayName("Brivane");
    app.launch();
    app.window().setRootViewController(ui::NavigationController::withRoot(ScreenCatalogue::open(screen)));
    app.window().makeKeyAndVisible();

    const int status = demo::serveUntilStopped(port);
    Utilities::stopHTTPServer();
    return status;
}
