/*
 * Fills a table from one query over the accounts and reports the tapped row to the delegate. Each
 * appearance runs setupItems and then reloads the table, so the row count, the cells and the taps
 * all index the same items_ vector. The row just past the end of items_ stands for no account. The
 * balance shown comes from AccountBalanceCache, not from the balance column read with the row.
 */
#include "Classes/screens/entry/AccountViewController.h"

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/IncomeCell.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

namespace {

// The column order is tied to the numbered reads in setupItems: moving a column here means
// changing its index there.
constexpr const char* kAccountPickerQuery =
    "SELECT key, name, accountType, balance, deleteOK, currency FROM Account WHERE deleteOK = 'Y' "
    "ORDER BY accountType, seqNum;";

// The account's current balance in its own currency.
std::string balanceText(const BVAccount& account) {
    const double balance = AccountBalanceCache::getCurrentBalance(account.key);
    // Only an account whose currency differs from the native one has its currency passed on to the
    // formatter.
    if (account.currency == BVAppSettings::getNativeCurrency()) return BVAppSettings::getPrintStringForAmount(balance);
    return BVAppSettings::getPrintStringForAccountAmount(balance, account.currency);
}

}  // namespace

void AccountViewController::setupItems() {
    items_.clear();
    fnd::SqlStatement rows(Utilities::theDateBase(), kAccountPickerQuery);
    while (rows.step()) {
        BVAccount account;
        account.key = rows.columnInt(0);
        account.name = rows.columnText(1);
        account.accountType = rows.columnText(2);
        account.balance = rows.columnDouble(3);
        account.deleteOK = rows.columnText(4) == "Y";
        account.currency = RecordRows::accountCurrencyOf(rows.columnText(5));
        items_.push_back(std::move(account));
    }
    // A failed read empties the list, so the picker never offers just the part read before the
    // error. The no-account row does not depend on items_ and can still be shown.
    if (rows.failed() || !rows.ok()) {
        fnd::logf("Error in Account select statement %@ [%@].\n", kAccountPickerQuery, rows.errorText());
        items_.clear();
    }
}

void AccountViewController::updateView() {
    setupItems();
    // The table exists only from viewDidLoad on; before that, this call just refreshes items_.
    if (myTableView_) myTableView_->reloadData();
}

void AccountViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(L("Select Account"));
    // Read once here, so forTransfer has to be set before the view loads. A later change would
    // still affect the no-account row but not this button.
    if (!forTransfer)
        navigationItem().setRightBarButtonItem(
            ui::BarButtonItem::withSystemItem(ui::SystemItem::Add, [this](ui::BarButtonItem&) { addAccount(); }));
    myTableView_ = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Plain);
    myTableView_->setDataSource(this);
    myTableView_->setDelegate(this);
    view()->addSubview(myTableView_);
}

void AccountViewController::viewWillAppear(bool) {
    BVAppSettings::setScreenMajor(4);
    updateView();
    if (ui::Device::isTablet()) layoutTable();
}

bool AccountViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void AccountViewController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation) { layoutTable(); }

void AccountViewController::layoutTable() {
    if (myTableView_) myTableView_->setFrame(view()->bounds());
}

int AccountViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
    // With 5 accounts and the no-account row the count is 6: rows 0 to 4 index items_, and row 5
    // fails the size test in the cell and tap methods.
    return static_cast<int>(items_.size()) + (hasNoAccountRow() ? 1 : 0);
}

double AccountViewController::tableViewHeightForRow(ui::TableView&, ui::IndexPath) {
    return ui::Device::isTablet() ? 45 : 40;
}

ui::TableViewCellPtr AccountViewController::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<IncomeCell>(t.dequeueReusableCell("AccountCell"));
    if (!cell) cell = std::make_shared<IncomeCell>("AccountCell");
    const auto row = static_cast<std::size_t>(ip.row);
    // Both branches set all three texts, so a reused cell keeps nothing from the row it showed
    // before.
    if (row < items_.size()) {
        const BVAccount& account = items_[row];
        cell->setTexts(account.name, balanceText(account), account.accountType);
    } else {
        cell->setTexts(L("Select no account"), "", L("Leave account blank"));
    }
    return cell;
}

void AccountViewController::tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) {
    if (!delegate || !selectOnly) return;
    const auto row = static_cast<std::size_t>(ip.row);
    // The picker does not close itself: that is left to the delegate, as the income forms do with
    // children_.close().
    if (row < items_.size())
        delegate->childControllerDone(*this, true, delegateContext, items_[row].key, items_[row].name);
    else
        delegate->childControllerDone(*this, true, delegateContext, 0, "");
}

void AccountViewController::addAccount() {
    auto editor = ScreenCatalogue::open("AccountAddViewController");
    // The editor is shown by a push, so without a navigation controller the button does nothing.
    if (!editor || !navigationController()) return;
    if (ui::Device::isTablet()) editor->setContentSizeForViewInPopover({320, 416});
    navigationController()->pushViewController(editor, true);
}
