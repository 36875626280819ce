// The shared pickers served to the browser for the browser tests: the catalogue's demo screen
// ("ChildScreenDemo") on a fresh ledger in DIR with three accounts, with the app's look, on the
// device kind asked for. Each of its fields opens one picker the way the entry screens do.
//
//   brivane_picker_demo --documents DIR [--device KIND] [--port N]
#include <string>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/Window.h"
#include "e2e/demo/DemoServer.h"
#include "e2e/demo/LedgerDemo.h"

namespace {

void addAccount(const std::string& name, const std::string& type, double balance, int seqNum) {
    Utilities::runSql(fnd::sql("INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, "
                               "deleteOK, seqNum) VALUES (%@, %@, %f, date('now'), 'Y', 'Y', %d);",
                               name, type, balance, seqNum),
                      "Couldn't add a demo account");
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = demo::startLedgerDemo(argc, argv, "brivane_picker_demo");
    if (!options) return 2;

    addAccount("Checking", "CHECKING", 1250.5, 1);
    addAccount("Visa", "CREDIT", -310.25, 1);
    addAccount("Savings", "SAVINGS", 8000, 1);
    AccountBalanceCache::invalidateAllAccounts();

    auto& application = ui::Application::shared();
    application.setDisplayName("Brivane");
    application.launch();
    application.window().setRootViewController(
        ui::NavigationController::withRoot(ScreenCatalogue::open("ChildScreenDemo")));
    application.window().makeKeyAndVisible();
    const int status = demo::serveUntilStopped(options->port);
    Utilities::detachDataBase();
    return status;
}
