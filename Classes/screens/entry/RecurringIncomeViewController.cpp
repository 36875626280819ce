/*
 * Fills the recurring income list from the RecurringIncome table and opens the form for a row or a
 * new entry. The base class drives it: on each appearance it asks for the title, calls setupItems
 * and reloads the table, then draws from items_ through rowCount and fillRow. The form answers
 * through viewController, which rereads the rows when told something changed and then closes the
 * form.
 */
#include "Classes/screens/entry/RecurringIncomeViewController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/AddRecurringIncomeViewController.h"
#include "Classes/screens/entry/RecurringRows.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/NavigationController.h"

// Clearing first keeps repeated calls from doubling the rows. If the select fails midway, the rows
// read so far stay and the error is logged.
void RecurringIncomeViewController::setupItems() {
    items_.clear();
    const std::string query = fnd::sql("SELECT %@ from RecurringIncome order by nextGenDate;",
                                       fnd::SqlFragment(RecordRows::kRecurringIncomeColumns));
    fnd::SqlStatement rows(Utilities::theDateBase(), query);
    while (rows.step()) items_.push_back(RecordRows::recurringIncome(rows));
    if (rows.failed() || !rows.ok())
        fnd::logf("Error in RecurringIncome select statement %@ [%@].\n", query, rows.errorText());
}

void RecurringIncomeViewController::viewWillAppear(bool animated) {
    BVAppSettings::setScreenMajor(3);
    // The base call does the reading and reloading, so without it the list would come up unfilled.
    RecurringListController::viewWillAppear(animated);
}

std::string RecurringIncomeViewController::screenTitle() const { return L("Recurring Income"); }

void RecurringIncomeViewController::fillRow(IncomeCell& cell, int row) const {
    const RecurringIncome& r = items_[static_cast<std::size_t>(row)];
    cell.setTexts(r.name,
                  RecurringRows::amountText(r.amount, r.currency, r.currencyAmount, BVAppSettings::getNativeCurrency()),
                  RecurringRows::scheduleText(r.generateNow, r.nextGenDate, r.endDate, r.timesAYear, L("Next income")));
}

std::shared_ptr<ui::ViewController> RecurringIncomeViewController::form(const RecurringIncome* recurringIncome) {
    auto form = ScreenCatalogue::open<AddRecurringIncomeViewController>("AddRecurringIncomeViewController");
    if (!form) return nullptr;
    form->delegate = this;
    // The form gets its own copy, so its edits leave items_ alone and rereading the rows cannot
    // pull the entry from under it.
    if (recurringIncome) form->recurringIncome = std::make_shared<RecurringIncome>(*recurringIncome);
    return form;
}

std::shared_ptr<ui::ViewController> RecurringIncomeViewController::formForRow(int row) {
    return form(&items_[static_cast<std::size_t>(row)]);
}

std::shared_ptr<ui::ViewController> RecurringIncomeViewController::formForNewEntry() { return form(nullptr); }

void RecurringIncomeViewController::viewController(ui::ViewController&, bool needsReload, const fnd::Value&) {
    if (needsReload) {
        setupItems();
        tableView()->reloadData();
    }
    // Pops even when nothing changed, since this also ends a visit without a save.
    if (navigationController()) navigationController()->popViewController(true);
}
