/*
 * Shows one account's register a month at a time, between a closing and an opening balance row.
 * setupItems always builds items_ from newest to oldest, because the balances are worked out
 * backwards from the closing one; the chosen sort order is applied only in itemAt, when a row is
 * looked up. Changing the month therefore reads the ledger again, while changing the order just
 * reloads the table.
 */
#include "Classes/screens/accounts/TransactionViewController.h"

#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/accounts/AccountRegister.h"
#include "Classes/screens/accounts/TransCell.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/NavigationController.h"

namespace {

// 0 shows the newest row first, 1 the oldest. It lies outside the class, so all registers share it
// and it outlasts each screen, but not the program.
int sortOrder = 0;

std::string monthDay(const char* end, int month) {
    // Going to the start of the month before adding months avoids days that a shorter month lacks.
    // In March, -1 gives 1 February; with the end modifiers it goes on to 1 March and back a day,
    // to the last of February. The end text goes in as raw SQL, so it must be a fixed fragment.
    return Utilities::getSingleValueFromSql(fnd::sql("SELECT date('now', 'localtime', 'start of month', %@%@)",
                                                     fnd::format("%d months", month), fnd::SqlFragment(end)),
                                            "Couldn't get the month's days");
}

// A row that exists only on screen: a balance at the start or the end of the month.
AccountTrans balanceRow(int type, double balance, const std::string& date, int accountKey) {
    AccountTrans row;
    row.transType = static_cast<TransType>(type);
    row.transAmount = row.newBalance = balance;
    row.transDate = date;
    row.accountKey = accountKey;
    return row;
}

}  // namespace

int TransactionViewController::registerSortOrder() { return sortOrder; }
void TransactionViewController::setRegisterSortOrder(int order) { sortOrder = order; }

void TransactionViewController::setupItems() {
    items_.clear();
    // The list is already cleared, so without an account the table is empty.
    if (!account) return;
    const std::string first = monthDay("", displayMonth);
    const std::string last = monthDay(", '+1 months', '-1 day'", displayMonth);
    const double closing = AccountRegister::closingBalance(*account, last);
    items_.push_back(balanceRow(AccountRegister::kClosingBalance, closing, last, account->key));

    // Starts at the closing balance and is carried back through the month's rows; what remains is
    // the opening balance. With a closing balance of 100 and a single deposit of 30, that is 70.
    double running = closing;
    AccountRegister::readRows(
        fnd::sql("SELECT key, accountKey, transType, transKey, transAmount, transDate, checked FROM AccountTrans "
                 "WHERE accountKey = %d and transDate >= date(%@) and transDate <= date(%@) "
                 "ORDER BY transDate DESC, timeStamp DESC;",
                 account->key, first, last),
        running, items_);

    items_.push_back(balanceRow(AccountRegister::kOpeningBalance, running, first, account->key));
}

void TransactionViewController::updateView() {
    setupItems();
    // Needs the title view made in viewDidLoad, so this must not run earlier.
    titleView_->label()->setText(Utilities::getMonthAsMMMYYYY(displayMonth));
    tableView()->reloadData();
}

void TransactionViewController::leftButtonPressed() {
    --displayMonth;
    updateView();
}

void TransactionViewController::rightButtonPressed() {
    ++displayMonth;
    updateView();
}

void TransactionViewController::sortOrderChanged(ui::SegmentedControl& control) {
    sortOrder = control.selectedSegmentIndex() == 1 ? 1 : 0;
    tableView()->reloadData();
}

void TransactionViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    titleView_ = std::make_shared<BudgetNavBarView>(ui::Rect{69, 0, 182, 44});
    titleView_->prevButton()->addTarget([this](ui::View&) { leftButtonPressed(); });
    titleView_->nextButton()->addTarget([this](ui::View&) { rightButtonPressed(); });
    // Stands only until updateView puts the month here; label2 keeps the account's name.
    titleView_->label()->setText(account ? account->name : "");
    titleView_->label2()->setText(account ? account->name : "");
    navigationItem().setTitleView(titleView_);
    addForecastButton();

    sortOrder_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{L("Descending"), L("Ascending")});
    sortOrder_->setOutletName("sortOrder");
    sortOrder_->setSelectedSegmentIndex(sortOrder);
    sortOrder_->addTarget([this](ui::View&) { sortOrderChanged(*sortOrder_); }, ui::ControlEvent::ValueChanged);
    setToolbarItems({ui::BarButtonItem::flexibleSpace(), ui::BarButtonItem::withCustomView(sortOrder_),
                     ui::BarButtonItem::flexibleSpace()});
}

void TransactionViewController::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    if (navigationController()) navigationController()->setToolbarHidden(false, animated);
    updateView();
}

void TransactionViewController::viewWillDisappear(bool animated) {
    // The toolbar belongs to the navigation controller, so it would stay visible on the next
    // screen if it were not hidden here.
    if (navigationController()) navigationController()->setToolbarHidden(true, animated);
}

const AccountTrans* TransactionViewController::itemAt(int displayedRow) const {
    const int n = static_cast<int>(items_.size());
    if (displayedRow < 0 || displayedRow >= n) return nullptr;
    // With 5 items in ascending order, row 0 gives item 4, the opening balance. The pointer is
    // good only until setupItems next rebuilds the list.
    return &items_[static_cast<std::size_t>(sortOrder == 0 ? displayedRow : n - 1 - displayedRow)];
}

void TransactionViewController::colourByDate(TransCell& cell, const AccountTrans& row) {
    // Only the current month can mix past and future rows, so the grey is limited to it; types
    // above 99 are left out.
    const bool future =
        displayMonth == 0 && static_cast<int>(row.transType) <= 99 && Utilities::isDateInFuture(row.transDate);
    // Both colours are set either way, or a reused cell would keep the grey of its former row.
    cell.label1()->setTextColor(future ? ui::Color::lightGray() : ui::Color::black());
    cell.label3()->setTextColor(future ? ui::Color::lightGray() : UIColor_myadditions::appTextColor2());
}
