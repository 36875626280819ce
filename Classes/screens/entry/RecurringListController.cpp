/*
 * Runs the common life of a recurring entry list: on each appearance updateView sets the title,
 * has the derived list reread its rows and reloads the table. Taps on a row and the Add button
 * both end in pushForm, with the form supplied by the derived list.
 */
#include "Classes/screens/entry/RecurringListController.h"

#include "Classes/screens/look/ScreenLook.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

void RecurringListController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withSystemItem(
        ui::SystemItem::Add, [this](ui::BarButtonItem&) { pushForm(formForNewEntry()); }));
}

void RecurringListController::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    updateView();
}

void RecurringListController::updateView() {
    // Also brings back the title that pushForm cleared.
    navigationItem().setTitle(screenTitle());
    setupItems();
    tableView()->reloadData();
}

bool RecurringListController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

ui::TableViewCellPtr RecurringListController::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<IncomeCell>(t.dequeueReusableCell(reuseIdentifier()));
    if (!cell) cell = std::make_shared<IncomeCell>(reuseIdentifier());
    cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    // The range check here lets fillRow index its rows unchecked.
    if (ip.row >= 0 && ip.row < rowCount()) fillRow(*cell, ip.row);
    return cell;
}

double RecurringListController::tableViewHeightForRow(ui::TableView&, ui::IndexPath) {
    return ui::Device::isTablet() ? 45 : phoneRowHeight();
}

void RecurringListController::openRow(int row) {
    if (row >= 0 && row < rowCount()) pushForm(formForRow(row));
}

void RecurringListController::pushForm(const std::shared_ptr<ui::ViewController>& form) {
    // A null form or a missing navigation controller leaves the list as it is, title included, so
    // the check must precede the clearing.
    if (!form || !navigationController()) return;
    navigationItem().setTitle("");
    navigationController()->pushViewController(form, true);
}
