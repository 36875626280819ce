// The accounts screens served to the browser for the browser test: the accounts screen on a fresh
// ledger in DIR with one account ("Household") holding 250 expenses, with the app's look, on the
// device kind asked for. The home currency is USD, with a stored rate for EUR. The currency list is
// not built yet: a small list of three codes stands in for it and answers the account form.
//
//   brivane_accounts_demo --documents DIR [--device KIND] [--port N]
#include <string>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/accounts/AccountViewController2.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TableViewController.h"
#include "Platform/ui/Window.h"
#include "e2e/demo/DemoServer.h"
#include "e2e/demo/LedgerDemo.h"

namespace {

void run(const std::string& sql) { Utilities::runSql(sql, "Couldn't write the demo ledger"); }

// Answers the screen below it on the stack (or the popover's opener) as the currency list will.
class StandInCurrencyList : public ui::TableViewController {
public:
    explicit StandInCurrencyList(ChildViewControllerDelegate* opener) : opener_(opener) { setTitle("Currency"); }
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 3; }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override {
        auto cell = t.dequeueReusableCell("Code");
        if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "Code");
        cell->textLabel()->setText(kCodes[ip.row]);
        return cell;
    }
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override {
        if (opener_) opener_->childControllerDone(*this, true, "PickAccountCurrency", kCodes[ip.row], {});
    }

private:
    static constexpr const char* kCodes[] = {"USD", "EUR", "GBP"};
    ChildViewControllerDelegate* opener_;
};

ChildViewControllerDelegate* topForm() {
    auto* nav = dynamic_cast<ui::NavigationController*>(ui::Application::shared().window().rootViewController().get());
    if (!nav || !nav->topViewController()) return nullptr;
    return dynamic_cast<ChildViewControllerDelegate*>(nav->topViewController().get());
}

void seedLedger() {
    run("UPDATE Settings SET currency = 'USD', locale = 'en_US';");
    BVAppSettings::initCurrency();
    run("UPDATE Currency SET exchangeRate = '1.25' WHERE code = 'EUR';");
    run("INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum, icon) "
        "VALUES ('Household', 'Checking', 5000, date('now', 'localtime', '-300 days'), 'Y', 'Y', 0, 'Bank.png');");
    run("BEGIN;");
    for (int i = 0; i < 250; ++i) {
        const std::string day = fnd::format("-%d days", i);
        run(
            fnd::sql("INSERT INTO Expense (date, catKey, subCatKey, amount, notes, payFrom) VALUES "
                     "(date('now', 'localtime', %@), 0, 0, %f, %@, 1);",
                     day, 1.0 + i % 7, fnd::format("Expense %d", i + 1)));
        run(fnd::sql(
            "INSERT INTO AccountTrans (accountKey, timeStamp, transType, transKey, transDate, transAmount) "
            "VALUES (1, datetime('now'), 1, (SELECT max(key) FROM Expense), date('now', 'localtime', %@), %f);",
            day, 1.0 + i % 7));
    }
    run("COMMIT;");
    AccountBalanceCache::invalidateAllAccounts();
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = demo::startLedgerDemo(argc, argv, "brivane_accounts_demo");
    if (!options) return 2;
    seedLedger();
    ScreenCatalogue::add("CurrencyCodePickerViewController",
                         [] { return std::make_shared<StandInCurrencyList>(topForm()); });

    auto& application = ui::Application::shared();
    application.setDisplayName("Brivane");
    application.launch();
    application.window().setRootViewController(
        ui::NavigationController::withRoot(ScreenCatalogue::open("AccountViewController2")));
    application.window().makeKeyAndVisible();
    const int status = demo::serveUntilStopped(options->port);
    Utilities::detachDataBase();
    return status;
}
