// The Family Sync screens served to the browser for the browser tests: one device on a fresh
// ledger in DIR, with the app's look, on the device kind asked for. Its first screen stands in for
// the settings screen: its "Family Sync" button opens the join screen while the device is in no
// group and the Family Sync screen once it is in one, as the settings screen's row does. The sync
// service is the one the settings name (BRIVANE_SYNC_URL).
//
//   brivane_family_demo --documents DIR [--device KIND] [--port N]
#include <iostream>
#include <optional>
#include <string>

#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/LedgerWiring.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/PaletteColors.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/SqliteClock.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/Window.h"
#include "e2e/demo/DemoServer.h"

namespace {

class SettingsStandIn : public ui::ViewController {
public:
    void viewDidLoad() override {
        setTitle("Settings");
        view()->setBackgroundColor(ui::Color::white(0.94));
        auto button = std::make_shared<ui::Button>(ui::ButtonType::System, ui::Rect{20, 30, 280, 44});
        button->setTitle("Family Sync");
        button->addTarget([this](ui::Control&) { openFamilySync(); }, ui::ControlEvent::TouchUpInside);
        view()->addSubview(button);
    }

private:
    void openFamilySync() {
        auto screen =
            ScreenCatalogue::open(SyncServer::isInAGroup() ? "LeaveGroupViewController" : "JoinGroupViewController");
        if (screen && navigationController()) navigationController()->pushViewController(screen, true);
    }
};

// The ledger's alerts as the app shows them.
void showLedgerAlerts() {
    LedgerHooks::Hooks hooks;
    hooks.showAlert = [](const LedgerHooks::Alert& alert) {
        auto view = ui::AlertView::make(alert.title, alert.message, nullptr, alert.cancelButton, alert.buttons);
        if (alert.answer) view->setHandler([answer = alert.answer](ui::AlertView&, int index) { answer(index); });
        view->show();
    };
    LedgerHooks::install(std::move(hooks));
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = demo::parseDeviceOptions(argc, argv, "brivane_family_demo");
    if (!options) return 2;
    fnd::Files::setDocumentsDir(options->documents);
    fnd::SqliteClock::install();
    LedgerWiring::connect();
    fnd::RunLoop::main().adoptCurrentThread();
    ui::Device::setKind(options->device);
    showLedgerAlerts();

    // A settled identity of its own, as a device that has run before has.
    if (!DbSync::checkDeviceID()) DbSync::setDeviceID(DbSync::GetUUID());
    setUpPaletteColors();
    UIColor_myadditions::getColorScheme();
    Utilities::theDateBase();

    auto& application = ui::Application::shared();
    application.setDisplayName("Brivane");
    application.launch();
    application.window().setRootViewController(ui::NavigationController::withRoot(std::make_shared<SettingsStandIn>()));
    application.window().makeKeyAndVisible();
    const int status = demo::serveUntilStopped(options->port);
    DbSync::stopSyncChecks();
    Utilities::detachDataBase();
    return status;
}
