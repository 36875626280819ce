/*
 * Lists two settings and one row for each account, each with a switch that writes to the database
 * as soon as it changes. viewDidLoad reads the accounts into items_, whose order is the row order
 * of the second section. The switch's tag carries the row to onOffSwitchPressed: 0 and 1 are the
 * settings, and higher tags are account indexes shifted by 2. After a change the cached balances
 * are dropped and the home screen is refreshed.
 */
#include "Classes/screens/accounts/AccountOptions.h"

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

constexpr const char* kAccountsQuery =
    "SELECT key, name, accountType, deleteOK, icon FROM Account ORDER BY accountType, seqNum;";

// Only the exact text Y counts as on, so an empty or missing value reads as off.
bool settingOn(const char* sql) { return Utilities::getSingleValueFromSql(sql, "") == "Y"; }

}  // namespace

void AccountOptions::viewDidLoad() {
    setTitle(L("Account Options"));
    ScreenLook::tintNavigationBar(*this);
    fnd::SqlStatement rows(Utilities::theDateBase(), kAccountsQuery);
    while (rows.step()) {
        BVAccount account;
        account.key = rows.columnInt(0);
        account.name = rows.columnText(1);
        account.accountType = rows.columnText(2);
        // In this screen deleteOK is the flag for an active account: the switch shows it and
        // writes it back as Y or N.
        account.deleteOK = rows.columnText(3).starts_with('Y');
        account.icon = rows.columnText(4);
        items_.push_back(std::move(account));
    }
    // step() also returns false on an error, so the end of the loop alone does not prove a full
    // read. Accounts read before the error stay listed.
    if (rows.failed() || !rows.ok())
        fnd::logf("Error in Account select statement %@ [%@].\n", kAccountsQuery, rows.errorText());
    Theme::customizeTableView(*this);
}

int AccountOptions::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    return section == 0 ? 2 : static_cast<int>(items_.size());
}

std::optional<std::string> AccountOptions::tableViewTitleForHeaderInSection(ui::TableView&, int section) {
    return section == 0 ? L("Include Future Transactions in") : L("Activate/Deactivate Accounts");
}

ui::TableViewCellPtr AccountOptions::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = t.dequeueReusableCell("AccountSettingsCell");
    // The handler is attached only when a cell is created; attaching it again on reuse would run
    // the write several times for one change.
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Value1, "AccountSettingsCell");
        cell->setSelectionStyle(ui::SelectionStyle::None);
        auto control = std::make_shared<ui::Switch>(ui::Rect{0, 0, 51, 31});
        control->addTarget([this, c = control.get()](ui::View&) { onOffSwitchPressed(*c); },
                           ui::ControlEvent::ValueChanged);
        cell->setAccessoryView(control);
    }
    // The cast relies on cells with this identifier being created only above, with a Switch as
    // their accessory.
    auto control = std::static_pointer_cast<ui::Switch>(cell->accessoryView());
    if (ip.section == 0) {
        cell->textLabel()->setText(ip.row == 0 ? L("Account Balance") : L("List View"));
        control->setOn(
            settingOn(ip.row == 0 ? "SELECT includeFutureTrans FROM Settings;" : "SELECT future5 FROM Settings;"));
        control->setTag(ip.row);
    } else {
        const BVAccount& account = items_[static_cast<std::size_t>(ip.row)];
        cell->textLabel()->setText(account.name);
        control->setOn(account.deleteOK);
        // Tags 0 and 1 belong to the settings, so the account at row 3 gets tag 5, and the handler
        // subtracts 2 to find it again.
        control->setTag(ip.row + 2);
    }
    control->setAccessibilityLabel(cell->textLabel()->text());
    return cell;
}

void AccountOptions::onOffSwitchPressed(ui::Switch& control) {
    const std::string value = control.isOn() ? "Y" : "N";
    const int tag = control.tag();
    if (tag == 0) {
        Utilities::runSql(fnd::sql("UPDATE Settings SET includeFutureTrans = %@;", value),
                          "Couldn't set includeFutureTrans");
    } else if (tag == 1) {
        Utilities::runSql(fnd::sql("UPDATE Settings SET future5 = %@;", value),
                          "Couldn't set includeFutureTransInViewTrans");
    } else if (const auto index = static_cast<std::size_t>(tag - 2); index < items_.size()) {
        // items_ changes only when the write succeeded, because cells scrolled back into view take
        // their state from it and not from the database.
        if (Utilities::runSql(fnd::sql("UPDATE Account SET deleteOK = %@ WHERE key = %d;", value, items_[index].key),
                              "Couldn't activate/activate account"))
            items_[index].deleteOK = control.isOn();
    }
    // The caches are cleared before the refresh, so that the home totals are not built from old
    // balances.
    AccountBalanceCache::invalidateAllAccounts();
    // The home screen's accounts total changes with them; a tablet shows it beside this screen.
    WriteRules::refreshHome({HomeSectionAccounts});
}
