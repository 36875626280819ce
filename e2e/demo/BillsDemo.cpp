// The bill form and its payment by transfer served to the browser for the browser test, on a fresh
// ledger in DIR with a dollar checking account and a euro card account, the home currency USD and a
// stored rate for EUR. Its root is a plain list of the ledger's bills, every bill on one page (its
// "+" adds a recurring bill, a row opens its bill, "Accounts" shows the accounts screen).
//
//   brivane_bills_demo --documents DIR [--device KIND] [--port N]
#include <memory>
#include <string>
#include <vector>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Bill.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/BillFormRequest.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TableViewController.h"
#include "Platform/ui/Window.h"
#include "e2e/demo/DemoServer.h"
#include "e2e/demo/LedgerDemo.h"

namespace {

// Seeds a small ledger and shows its bills in a list that leads on to the bill form. The seeding
// runs before the app is launched, so the list finds its accounts the first time it appears. The
// list answers the table from one vector, which it refills from the database each time it is about
// to appear; what a pushed form has written is therefore there on return. The program then serves
// the window until stopped and detaches the database last.
void run(const std::string& sql) { Utilities::runSql(sql, "Couldn't write the demo ledger"); }

// The ledger's bills by due date, each opening its bill form.
class StandInBills : public ui::TableViewController {
public:
    StandInBills() : ui::TableViewController(ui::TableViewStyle::Plain) { setTitle("Bills"); }
    void viewDidLoad() override {
        navigationItem().setRightBarButtonItem(ui::BarButtonItem::withSystemItem(ui::SystemItem::Add, [this](auto&) {
            // With neither a bill nor a recurring bill given, the flag alone tells the form to
            // start a new recurring one.
            navigationController()->pushViewController(
                BillFormRequest{.bill = std::nullopt, .recurringBill = std::nullopt, .createRecurringBill = true}
                    .open(),
                true);
        }));
        navigationItem().setLeftBarButtonItem(
            ui::BarButtonItem::withTitle("Accounts", ui::BarButtonItemStyle::Bordered, [this](auto&) {
                navigationController()->pushViewController(ScreenCatalogue::open("AccountViewController2"), true);
            }));
    }
    // The rows are read before the reload, because the reload takes the row count and the cell
    // texts from bills_.
    void viewWillAppear(bool animated) override {
        readBills();
        TableViewController::viewWillAppear(animated);
        tableView()->reloadData();
    }
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(bills_.size()); }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override {
        auto cell = t.dequeueReusableCell("Bill");
        if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "Bill");
        // A row number is a position in bills_, so the order of the query is the order on the
        // screen.
        const Bill& b = bills_[static_cast<std::size_t>(ip.row)];
        // Shows the amount in the bill's own currency, not the amount field, so a euro bill reads
        // as euros.
        cell->textLabel()->setText(fnd::format("%@  %@  %@ %@  %@", Utilities::getLocaleMediumDateFromDate(b.dueDate),
                                               b.payeeName, b.currency, b.currencyAmount, b.paid ? "Paid" : "Unpaid"));
        return cell;
    }
    void tableViewDidSelectRow(ui::TableView& t, ui::IndexPath ip) override {
        // Clears the highlight first, so the row is not still selected when the form is popped.
        t.deselectRow(ip);
        navigationController()->pushViewController(
            BillFormRequest{.bill = bills_[static_cast<std::size_t>(ip.row)], .recurringBill = std::nullopt}.open(),
            true);
    }

private:
    // Empties the vector before filling it; without that, two bills would show as four after the
    // second appearance.
    void readBills() {
        bills_.clear();
        // The left join keeps a bill whose payeeKey matches no account, and the key settles the
        // order of bills due on the same day. The column numbers below follow this select list, so
        // a change here must be made there too.
        fnd::SqlStatement r(Utilities::theDateBase(),
                            "SELECT B.key, billType, payeeKey, A.name, amount, dueDate, paid, expenseKey, B.currency, "
                            "currencyAmount, fromAccountKey, ifnull(notes, '') FROM Bill B LEFT JOIN Account A ON "
                            "A.key = B.payeeKey ORDER BY dueDate, B.key;");
        while (r.step()) {
            Bill b;
            b.key = r.columnInt(0);
            b.billType = r.columnInt(1);
            b.payeeKey = r.columnInt(2);
            b.payeeName = r.columnText(3);
            b.amount = r.columnDouble(4);
            b.dueDate = r.columnText(5);
            // The flag is stored as text: 'Y' is paid, and any other value counts as unpaid.
            b.paid = r.columnText(6) == "Y";
            b.expenseKey = r.columnInt(7);
            b.currency = r.columnText(8);
            b.currencyAmount = r.columnText(9);
            b.fromAccountKey = r.columnInt(10);
            b.notes = r.columnText(11);
            bills_.push_back(b);
        }
    }
    std::vector<Bill> bills_;
};

// USD is stored before initCurrency runs, and the euro rate is set after it. That rate is an
// UPDATE, so it relies on a EUR row being there already.
void seedLedger() {
    run("UPDATE Settings SET currency = 'USD', locale = 'en_US';");
    BVAppSettings::initCurrency();
    run("UPDATE Currency SET exchangeRate = '1.25' WHERE code = 'EUR';");
    run("INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum, icon, "
        "currency) VALUES ('Checking', 'Bank', 1000, date('now', 'localtime', '-30 days'), 'Y', 'Y', 0, 'Bank.png', "
        "'USD'), ('Visa', 'Credit Card', 0, date('now', 'localtime', '-30 days'), 'Y', 'Y', 1, 'Bank.png', 'EUR');");
    // The accounts were written by plain SQL, so cached balances are dropped here.
    AccountBalanceCache::invalidateAllAccounts();
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = demo::startLedgerDemo(argc, argv, "brivane_bills_demo");
    if (!options) return 2;
    seedLedger();

    auto& application = ui::Application::shared();
    application.setDisplayName("Brivane");
    application.launch();
    application.window().setRootViewController(ui::NavigationController::withRoot(std::make_shared<StandInBills>()));
    application.window().makeKeyAndVisible();
    // Blocks until a stop signal, or returns 1 at once if the server can't start; the database is
    // detached either way.
    const int status = demo::serveUntilStopped(options->port);
    Utilities::detachDataBase();
    return status;
}
