// The report screens served to the browser for the browser test: a small list that opens the
// expense chart by category, the income chart by name and "Trend & Lookback" (the monthly lists
// that open the two charts in the app are still to come), on a fresh ledger in DIR holding a year of
// expenses in three categories (one named with quotes and "</script>"), budgets by expense type and
// income, on the device kind asked for.
//
//   brivane_reports_demo --documents DIR [--device KIND] [--port N]
#include <string>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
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

// A category with one subcategory of `expenseType` budgeted `budget` a month; answers the subcategory.
int addSubCategory(const std::string& category, const std::string& name, int expenseType, double budget) {
    if (Utilities::getSingleValueFromSql(fnd::sql("SELECT key FROM Category WHERE name = %@;", category), "").empty())
        run(
            fnd::sql("INSERT INTO Category (name, icon, deleteOK, seqNum) VALUES (%@, '', 'Y', "
                     "(SELECT count(*) FROM Category));",
                     category));
    run(
        fnd::sql("INSERT INTO SubCategory (catKey, name, icon, deleteOK, seqNum, expenseType, amount, forPeriod) "
                 "VALUES ((SELECT key FROM Category WHERE name = %@), %@, '', 'Y', 0, %d, %f, 1);",
                 category, name, expenseType, budget));
    const int key = std::stoi(Utilities::getSingleValueFromSql("SELECT max(key) FROM SubCategory;", ""));
    run(
        fnd::sql("INSERT INTO BudgetSettings (budgetType, catKey, subCatKey, cycle, startDate, endDate, amount, "
                 "rolloverOnOff, rolloverBalance, modulus) VALUES ('E', (SELECT catKey FROM SubCategory WHERE key = "
                 "%d), %d, 0, date('now', 'localtime', 'start of month', '-12 months'), '2099-12-31', %f, 'N', 0, 0);",
                 key, key, budget));
    return key;
}

// An expense `monthsAgo` months back, on the 5th.
void addExpense(int subCatKey, int monthsAgo, double amount) {
    run(
        fnd::sql("INSERT INTO Expense (date, catKey, subCatKey, amount, periods, notes, isDetailEntry, masterKey) "
                 "VALUES (date('now', 'localtime', 'start of month', %@, '+4 days'), (SELECT catKey FROM SubCategory "
                 "WHERE key = %d), %d, %f, 1, '', 'Y', -1);",
                 fnd::format("-%d months", monthsAgo), subCatKey, subCatKey, amount));
}

void addIncome(const std::string& name, int monthsAgo, double amount) {
    run(
        fnd::sql("INSERT INTO Income (name, date, amount, notes, masterKey) VALUES (%@, date('now', 'localtime', "
                 "'start of month', %@, '+1 day'), %f, '', -1);",
                 name, fnd::format("-%d months", monthsAgo), amount));
}

void seedLedger() {
    run("UPDATE Settings SET currency = 'USD', locale = 'en_US', monthlyCycleStart = 1;");
    BVAppSettings::initCurrency();
    const int rent = addSubCategory("Housing", "Rent", 0, 900);
    const int groceries = addSubCategory("Food", "Groceries", 1, 400);
    const int dining = addSubCategory("Food", "Dining out", 2, 150);
    const int diner = addSubCategory("Tom's \"Diner\" </script>", "Late bites", 2, 60);
    for (int month = 0; month < 12; ++month) {
        addExpense(rent, month, 900);
        addExpense(groceries, month, 250 + 15 * month);
        addExpense(dining, month, 40 + 20 * (month % 4));
        addExpense(diner, month, 35);
        addIncome("Salary", month, 2100);
        if (month % 3 == 0) addIncome("Bonus", month, 300);
    }
}

// The list the test opens the report screens from.
class ReportsList : public ui::TableViewController {
public:
    ReportsList() : TableViewController(ui::TableViewStyle::Plain) { setTitle("Reports"); }
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 3; }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override {
        auto cell = t.dequeueReusableCell("Report");
        if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "Report");
        cell->textLabel()->setText(kRows[ip.row].caption);
        return cell;
    }
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override {
        if (auto screen = ScreenCatalogue::open(kRows[ip.row].screen))
            navigationController()->pushViewController(screen, true);
    }

private:
    struct Row {
        const char* caption;
        const char* screen;
    };
    static constexpr Row kRows[] = {{"Expenses by category", "ChartsViewController"},
                                    {"Income by name", "IncomeChartsViewController"},
                                    {"Trend and look-back", "FrontViewController"}};
};

}  // namespace

int main(int argc, char** argv) {
    const auto options = demo::startLedgerDemo(argc, argv, "brivane_reports_demo");
    if (!options) return 2;
    seedLedger();

    auto& application = ui::Application::shared();
    application.setDisplayName("Brivane");
    application.launch();
    application.window().setRootViewController(ui::NavigationController::withRoot(std::make_shared<ReportsList>()));
    application.window().makeKeyAndVisible();
    const int status = demo::serveUntilStopped(options->port);
    Utilities::detachDataBase();
    return status;
}
