/*
 * Lists the recurring transfers and opens the form that adds or changes one. Rows are read into
 * items_ when the view loads and again when a form reports a change; the table callbacks draw and
 * open from that vector. Unlike the lists built on RecurringListController, it handles its own
 * table and does not reread on each appearance.
 */
#include "Classes/screens/entry/RecurringTransferViewController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/AddRecurringTransferViewController.h"
#include "Classes/screens/entry/IncomeCell.h"
#include "Classes/screens/entry/RecurringRows.h"
#include "Classes/screens/entry/TransferSides.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

void RecurringTransferViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    // Fills items_ before the table asks for rows; viewWillAppear does not read them.
    setupItems();
    setTitle(L("Recurring Transfer"));
    navigationItem().setRightBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::SystemItem::Add, [this](ui::BarButtonItem&) { addRecurringTransfer(); }));
}

void RecurringTransferViewController::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    BVAppSettings::setScreenMajor(4);
}

bool RecurringTransferViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void RecurringTransferViewController::setupItems() {
    // Empties the old rows first, because this runs again after each reported change. A failed
    // select is logged and keeps whatever rows were read before the error.
    items_.clear();
    const std::string query =
        fnd::sql("SELECT %@ from RecurringTransfer", fnd::SqlFragment(RecordRows::kRecurringTransferColumns));
    fnd::SqlStatement rows(Utilities::theDateBase(), query);
    while (rows.step()) items_.push_back(RecordRows::recurringTransfer(rows));
    if (rows.failed() || !rows.ok())
        fnd::logf("Error in RecurringTransfer select statement %@ [%@].\n", query, rows.errorText());
}

// The yardstick is the currency of the receiving account, not the home currency. A EUR transfer
// into a EUR account shows amount; a USD transfer into that account shows currencyAmount in USD.
// The account's currency is looked up each time a row is drawn.
std::string RecurringTransferViewController::amountText(const RecurringTransfer& row) {
    const std::string toCurrency = RecordRows::accountCurrency(row.toAccount);
    if (row.currency == toCurrency) return Money::fromStored(row.amount, toCurrency).shown();
    return Money::fromStoredTextOrZero(row.currencyAmount, row.currency).shown();
}

std::string RecurringTransferViewController::scheduleText(const RecurringTransfer& row) {
    // A transfer generated in advance shows its span, next date to end date; otherwise only the
    // next date is shown and endDate is left out.
    if (row.generateNow)
        return fnd::format("%@-%@. %@.", Utilities::getLocaleDateFromDate(row.nextGenDate),
                           Utilities::getLocaleDateFromDate(row.endDate), RecurringRows::frequencyName(row.timesAYear));
    return fnd::format("%@. %@: %@", RecurringRows::frequencyName(row.timesAYear), L("Next transfer"),
                       Utilities::getLocaleDateFromDate(row.nextGenDate));
}

ui::TableViewCellPtr RecurringTransferViewController::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    // A cell that is missing or of another type comes back null from the cast and is replaced by a
    // new IncomeCell.
    auto cell = std::dynamic_pointer_cast<IncomeCell>(t.dequeueReusableCell("RecurringTransferCell"));
    if (!cell) cell = std::make_shared<IncomeCell>("RecurringTransferCell");
    cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    // Guards the unchecked index below; a row out of range gets the cell without new texts.
    if (ip.row < 0 || ip.row >= static_cast<int>(items_.size())) return cell;
    const RecurringTransfer& row = items_[static_cast<std::size_t>(ip.row)];
    cell->label1()->setText(row.name);
    cell->label2()->setText(amountText(row));
    cell->label3()->setText(scheduleText(row));
    return cell;
}

double RecurringTransferViewController::tableViewHeightForRow(ui::TableView&, ui::IndexPath) {
    return ui::Device::isTablet() ? 45 : 40;
}

void RecurringTransferViewController::tableViewDidSelectRow(ui::TableView& t, ui::IndexPath ip) {
    // Deselecting first keeps the row from staying highlighted when the list comes back.
    t.deselectRow(ip);
    if (ip.row >= 0 && ip.row < static_cast<int>(items_.size())) openForm(&items_[static_cast<std::size_t>(ip.row)]);
}

void RecurringTransferViewController::addRecurringTransfer() { openForm(nullptr); }

// A null row opens the form for a new transfer. The pointer may refer into items_, which
// setupItems refills, so it must not be kept after this call.
void RecurringTransferViewController::openForm(const RecurringTransfer* row) {
    auto form = ScreenCatalogue::open<AddRecurringTransferViewController>("AddRecurringTransferViewController");
    if (!form || !navigationController()) return;
    form->delegate = this;
    // Copies the row, so the form can outlast a reread of items_.
    if (row) form->recurringTransfer = std::make_shared<RecurringTransfer>(*row);
    navigationController()->pushViewController(form, true);
}

void RecurringTransferViewController::viewController(ui::ViewController& controller, bool observerNeedsReload,
                                                     const fnd::Value&) {
    // Rereading and reloading go together, as the table's rows are indexes into items_.
    if (observerNeedsReload) {
        setupItems();
        tableView()->reloadData();
    }
    auto* nav = navigationController();
    // Pops only while the reporting form is on top, so a second report, or one arriving when
    // another screen is showing, does not close the wrong screen.
    if (nav && nav->topViewController().get() == &controller) nav->popViewController(true);
}
