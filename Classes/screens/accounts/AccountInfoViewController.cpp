/*
 * Shows one account's figures in a table of two sections with one cell each, and opens the screens
 * that work on that account. The cell is filled from AccountBalanceCache each time the table asks
 * for it, and viewWillAppear reloads the table, so changes made on a pushed screen show on return.
 * The opener sets the account first, and the edit form and both registers receive that same shared
 * object, while the expense and income forms get only its key. Once the screen has appeared,
 * viewDidAppear checks that the account still exists and leaves if it does not.
 */
#include "Classes/screens/accounts/AccountInfoViewController.h"

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/accounts/AccountAddViewController.h"
#include "Classes/screens/accounts/AccountInfoCell.h"
#include "Classes/screens/accounts/TransactionViewController.h"
#include "Classes/screens/accounts/TransactionViewController2.h"
#include "Classes/screens/entry/ExpenseAddViewController.h"
#include "Classes/screens/entry/IncomeFormRequest.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/NavigationController.h"

namespace {

// infoButtonPressed passes this whole text to L(), so it is also the key of its translations: a
// change of wording here needs the same change there.
constexpr const char* kReconcileHelp =
    "You can reconcile a Brivane account with your account statement.\n\nTo reconcile an account:\n\n1. In the "
    "Account screen, set the Balance and the As-of date to the statement starting balance and the statement start "
    "date. (The Account screen is reached by tapping the Edit button on top right). Make sure to set both the "
    "starting Balance and the As-of date.\n\n2. If your statement includes any interest or fee, make sure to add "
    "expense/income entries in Brivane and associate them with the account (if you haven't already).\n\n3. Going "
    "through the statement, in the 'View Transactions' screen, mark transactons as reconciled by tapping the green "
    "check mark in front of the entries.\n\n4. Brivane will calculate the current total and reconciled balances "
    "including funds in/out.\n\n5. If all entries are accounted for, the statement balance and the reconciled "
    "balance should match.\n\n";

}  // namespace

// The outlet and action names must match those used in the layout. viewDidLoad uses the buttons
// without a null check, so their outlets have to be connected by then.
AccountInfoViewController::AccountInfoViewController() : ViewController("AccountInfoViewController") {
    outlet("myTableView", myTableView_);
    outlet("viewTransactionsButton", viewTransactionsButton_);
    outlet("viewTransactionsButton2", viewTransactionsButton2_);
    outlet("addExpenseButton", addExpenseButton_);
    outlet("addIncomeButton", addIncomeButton_);
    outlet("infoButton", infoButton_);
    action("viewTransactionsButtonPressed", [this](ui::View&) { viewTransactionsButtonPressed(); });
    action("viewTransactionsButtonPressed2", [this](ui::View&) { viewTransactionsButtonPressed2(); });
    action("addExpenseButtonPressed", [this](ui::View&) { addExpenseButtonPressed(); });
    action("addIncomeButtonPressed", [this](ui::View&) { addIncomeButtonPressed(); });
    action("infoButtonPressed", [this](ui::View&) { infoButtonPressed(); });
}

bool AccountInfoViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void AccountInfoViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    titleView_ = std::make_shared<AccountNavBarView>(ui::Rect{69, 0, 182, 44});
    navigationItem().setTitleView(titleView_);
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        L("Edit"), ui::BarButtonItemStyle::Plain, [this](ui::BarButtonItem&) { editButtonPressed(); }));
    if (!ui::Device::isTablet()) {
        const ui::Rect f = infoButton_->frame();
        infoButton_->setFrame({f.x, f.y - 5, f.width, f.height});
    }
    for (const auto& button : {addExpenseButton_, addIncomeButton_, viewTransactionsButton_, viewTransactionsButton2_})
        button->setContentAlignment(ui::TextAlignment::Center);
    // Brought to the front so that no overlapping sibling covers it or takes its taps.
    view()->bringSubviewToFront(infoButton_);
}

void AccountInfoViewController::viewWillAppear(bool) {
    // Name and type are read from the account object again at each appearance, so a change made to
    // the shared object by the edit form shows in the title.
    if (account) {
        titleView_->label()->setText(account->name);
        titleView_->label2()->setText(account->accountType);
    }
    myTableView_->reloadData();
}

// Catches an account deleted while another screen was on top. It waits until the screen has
// appeared, so the pop does not run into the transition that brought the screen up.
void AccountInfoViewController::viewDidAppear(bool) {
    // Key 0 stands for no account. The query returns the key itself, and a result of 0 is taken as
    // gone, so this check relies on real accounts having other keys.
    const int key = account ? account->key : 0;
    const int found = fnd::intFromText(Utilities::getSingleValueFromSql(
        fnd::sql("SELECT key FROM Account WHERE key = %d;", key), "couldn't check for account"));
    if (found == 0 && navigationController()) navigationController()->popViewController(false);
}

std::optional<std::string> AccountInfoViewController::tableViewTitleForHeaderInSection(ui::TableView&, int section) {
    return section == 0 ? L("All Transactions") : L("Reconciled");
}

ui::TableViewCellPtr AccountInfoViewController::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<AccountInfoCell>(t.dequeueReusableCell("AccountInfoCell"));
    if (!cell) cell = std::make_shared<AccountInfoCell>("AccountInfoCell");
    cell->setSelectionStyle(ui::SelectionStyle::None);
    // The lines below need the account's key and currency, so without an account the cell goes
    // back before any balance is asked for.
    if (!account) return cell;
    const int key = account->key;
    // Amounts are printed in the account's own currency, not the home currency. The lambda
    // captures by reference and must not outlive this call.
    const auto money = [&](double amount) {
        return BVAppSettings::getPrintStringForAccountAmount(amount, account->currency);
    };
    const std::string balanceDate = AccountBalanceCache::getBalanceDate(key);
    // Stores the date just read in the shared object, so the form and registers opened from here
    // get the same date as the one displayed. Once is enough, as both sections read the same date.
    if (ip.section == 0) account->balanceDate = balanceDate;
    const bool all = ip.section == 0;
    cell->label(1)->setText(fnd::format("%@ %@", L("As of"), Utilities::getLocaleMediumDateFromDate(balanceDate)));
    // The opening balance and its date are the same in both sections; only the funds and the
    // resulting balance switch to the reconciled figures.
    cell->label(2)->setText(money(AccountBalanceCache::getOpeningBalance(key)));
    cell->label(3)->setText(L("+ Funds In"));
    cell->label(4)->setText(
        money(all ? AccountBalanceCache::getFundsIn(key) : AccountBalanceCache::getRecoFundsIn(key)));
    cell->label(5)->setText(L("- Funds Out"));
    cell->label(6)->setText(
        money(all ? AccountBalanceCache::getFundsOut(key) : AccountBalanceCache::getRecoFundsOut(key)));
    cell->label(7)->setText(L("Current Balance"));
    cell->label(8)->setText(
        money(all ? AccountBalanceCache::getCurrentBalance(key) : AccountBalanceCache::getReconciledBalance(key)));
    return cell;
}

void AccountInfoViewController::push(const std::shared_ptr<ui::ViewController>& screen) {
    // Accepts null, which the expense and income buttons rely on when their form could not be
    // opened. The other buttons return earlier because they set the account on the screen before
    // pushing it.
    if (screen && navigationController()) navigationController()->pushViewController(screen, true);
}

void AccountInfoViewController::editButtonPressed() {
    auto form = ScreenCatalogue::open<AccountAddViewController>("AccountAddViewController");
    if (!form) return;
    form->account = account;
    push(form);
}

void AccountInfoViewController::viewTransactionsButtonPressed() {
    auto monthly = ScreenCatalogue::open<TransactionViewController>("TransactionViewController");
    if (!monthly) return;
    monthly->account = account;
    push(monthly);
}

void AccountInfoViewController::viewTransactionsButtonPressed2() {
    auto paged = ScreenCatalogue::open<TransactionViewController2>("TransactionViewController2");
    if (!paged) return;
    paged->account = account;
    push(paged);
}

void AccountInfoViewController::addExpenseButtonPressed() {
    auto form = ScreenCatalogue::open<ExpenseAddViewController>("ExpenseAddViewController");
    // Without an account the form still opens and keeps its own initial payFromAccountKey.
    if (form && account) form->payFromAccountKey = account->key;
    push(form);
}

void AccountInfoViewController::addIncomeButtonPressed() {
    // Key 0 tells the request that no account was chosen. The designated initializer leaves the
    // other fields at their defaults.
    push(IncomeFormRequest{.addIncomeToAccountKey = account ? account->key : 0}.open());
}

void AccountInfoViewController::infoButtonPressed() {
    ui::AlertView::make(L("Reconciling an Account"), L(kReconcileHelp), nullptr, L("OK"), {})->show();
}
