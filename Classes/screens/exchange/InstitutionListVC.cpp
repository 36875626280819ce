/*
 * Shows the linked accounts as a table whose rows are rebuilt from the credentials store each time
 * the screen appears. setupItems turns stored rows into shared FIInfo objects in `items`, and the
 * table callbacks and the row tap then index into that one vector. The secure-area flag is raised
 * when the view loads and lowered by doneImport, so it spans the screens pushed from here.
 */
#include "Classes/screens/exchange/InstitutionListVC.h"

#include <sqlcipher/sqlite3.h>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/SecureDB.h"
#include "Classes/screens/app/iBrivaneAppDelegate.h"
#include "Classes/screens/exchange/FITransListVC.h"
#include "Classes/screens/exchange/InstitutionCell.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/NavigationController.h"

namespace {

// Does nothing while no app delegate exists.
void setSecureAreaActive(bool on) {
    if (auto* app = iBrivaneAppDelegate::shared()) app->setSecureAreaActive(on);
}

// Keeps SQL NULL apart from empty text: NULL gives no value, while '' gives a value holding "".
std::optional<std::string> optionalText(const fnd::SqlStatement& row, int column) {
    if (row.isNull(column)) return std::nullopt;
    return row.columnText(column);
}

}  // namespace

InstitutionListVC::InstitutionListVC() : TableViewController(ui::TableViewStyle::Plain) {}

void InstitutionListVC::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(L("Institutions"));
    items.clear();
    navigationItem().setRightBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::SystemItem::Add, [this](ui::BarButtonItem&) { addInstitution(); }));
    navigationItem().setLeftBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::SystemItem::Done, [this](ui::BarButtonItem&) { doneImport(); }));
    // Set on load rather than on each appearance, so the flag stays up while a pushed screen
    // covers the list.
    setSecureAreaActive(true);
}

void InstitutionListVC::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    // Puts back the title that a row tap or the add button blanked before pushing its screen.
    setTitle(L("Institutions"));
    // Must come before the reload, since the table takes its row count and cells from `items`.
    setupItems();
    tableView()->reloadData();
}

bool InstitutionListVC::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void InstitutionListVC::setupItems() {
    items.clear();
    static constexpr const char* kSelect =
        "SELECT key, accountKey, accountType, fiName, guid, fiUser, fiPassword, fiAccount, fiRoutingNumber, "
        "lastFetchDate, fiBankAccountType FROM SecureAccount;";
    // Held to the end of the method, because both the statement and the error text below use its
    // handle.
    SecureDB::Access db = SecureDB::getDataBase();
    fnd::SqlStatement row(db.get(), kSelect);
    while (row.step()) {
        auto info = std::make_shared<FIInfo>();
        // Column numbers count from 0 in the order of kSelect; column 0, `key`, is not read. A
        // column inserted in the middle of the select shifts all the numbers after it.
        info->accountKey = row.columnInt(1);
        info->accountType = row.columnInt(2);
        info->fiName = row.columnText(3);
        info->guid = row.columnText(4);
        info->user = row.columnText(5);
        info->password = row.columnText(6);
        info->account = row.columnText(7);
        info->routingNumber = row.columnText(8);
        info->lastFetchDate = optionalText(row, 9);
        info->bankAccountType = row.columnText(10);
        // The name is not in SecureAccount: it is looked up by account key, one query per row, so
        // a renamed account shows its new name at the next rebuild.
        info->name = Utilities::getSingleValueFromSql(
            fnd::sql("SELECT name FROM account WHERE key = %d;", info->accountKey), "Couldn't fetch account name");
        items.push_back(std::move(info));
    }
    // The loop ends the same way after the last row and on an error, so the two are told apart
    // here. The log gets the statement text, which holds column names and no stored values.
    if (row.failed() || !row.ok()) {
        fnd::Log::write(fnd::format("Error in AccessInfo select statement %@ [%s].\n", kSelect,
                                    db.get() ? sqlite3_errmsg(db.get()) : "no store is open"));
        // Drops a partial result: an error after three good rows leaves an empty list, not three
        // rows.
        items.clear();
    }
}

int InstitutionListVC::tableViewNumberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(items.size()); }

double InstitutionListVC::tableViewHeightForRow(ui::TableView&, ui::IndexPath) { return InstitutionCell::kRowHeight; }

ui::TableViewCellPtr InstitutionListVC::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    // The cast gives null when there is no cell to reuse or it is of another type; either way a
    // new cell is made.
    auto cell = std::dynamic_pointer_cast<InstitutionCell>(t.dequeueReusableCell(InstitutionCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<InstitutionCell>();
    const auto& info = items.at(static_cast<std::size_t>(ip.row));
    cell->accountName()->setText(info->name);
    cell->setAccessibilityLabel(info->name);
    cell->institutionName()->setText(info->fiName);
    // The account has to be set before updateCell, which reads the counts for the account the cell
    // holds.
    cell->setFiInfo(info);
    cell->updateCell();
    return cell;
}

void InstitutionListVC::tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) {
    auto list = ScreenCatalogue::open<FITransListVC>("FITransListVC");
    // All checks come before the title is blanked, so a tap that opens nothing leaves this screen
    // as it was.
    if (!list || !navigationController() || static_cast<std::size_t>(ip.row) >= items.size()) return;
    setTitle("");
    list->fiInfo = items[static_cast<std::size_t>(ip.row)];
    list->showInstitution = true;
    navigationController()->pushViewController(list, true);
}

void InstitutionListVC::addInstitution() {
    auto form = ScreenCatalogue::open("AddInstitutionVC");
    if (!form || !navigationController()) return;
    setTitle("");
    navigationController()->pushViewController(form, true);
}

void InstitutionListVC::doneImport() {
    // Lowered before the pop and regardless of whether there is a navigation controller to pop
    // from.
    setSecureAreaActive(false);
    if (navigationController()) navigationController()->popViewController(true);
}
