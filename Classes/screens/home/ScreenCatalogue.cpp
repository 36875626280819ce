/*
 * Maps screen names to factories, so that code such as the tablet frame's detail switch can open a
 * screen by name without including its header. The catalogue is one table, built on first use and
 * shared by the functions below: names, contains and open read it, while add and remove change it
 * for the rest of the process. Lookups go through find and compare whole names, case included. The
 * table keeps factories, not screens, so nothing is built until open runs one.
 */
#include "Classes/screens/home/ScreenCatalogue.h"

#include <algorithm>
#include <utility>

#include "Classes/screens/accounts/AccountAddViewController.h"
#include "Classes/screens/accounts/AccountIconSelectVC.h"
#include "Classes/screens/accounts/AccountInfoViewController.h"
#include "Classes/screens/accounts/AccountOptions.h"
#include "Classes/screens/accounts/AccountViewController2.h"
#include "Classes/screens/accounts/BudgetAddViewController.h"
#include "Classes/screens/accounts/BudgetHistoryViewController.h"
#include "Classes/screens/accounts/BudgetOptions.h"
#include "Classes/screens/accounts/BudgetOverrideController.h"
#include "Classes/screens/accounts/CategoryEditController.h"
#include "Classes/screens/accounts/CategoryEditControllerMonthly.h"
#include "Classes/screens/accounts/OneBudgetViewController.h"
#include "Classes/screens/accounts/SubCategoryEditController.h"
#include "Classes/screens/accounts/SubCategoryEditControllerMonthly.h"
#include "Classes/screens/accounts/TransactionViewController.h"
#include "Classes/screens/accounts/TransactionViewController2.h"
#include "Classes/screens/app/UnopenedLedgerViewController.h"
#include "Classes/screens/entry/AccountViewController.h"
#include "Classes/screens/entry/AddOneTimeIncomeViewController.h"
#include "Classes/screens/entry/AddRecurringIncomeViewController.h"
#include "Classes/screens/entry/AddRecurringTransferViewController.h"
#include "Classes/screens/entry/AdditionalBillOptions.h"
#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/entry/BillAddViewController.h"
#include "Classes/screens/entry/BillReminderOptions.h"
#include "Classes/screens/entry/BillsViewController.h"
#include "Classes/screens/entry/CategoryAddViewController.h"
#include "Classes/screens/entry/CategoryViewController.h"
#include "Classes/screens/entry/CurrencyCodePickerViewController.h"
#include "Classes/screens/entry/CurrencyCodePickerViewControllerMaster.h"
#include "Classes/screens/entry/DatePickerViewController.h"
#include "Classes/screens/entry/ExchangeRateViewController.h"
#include "Classes/screens/entry/ExpenseAddViewController.h"
#include "Classes/screens/entry/ExpenseListViewController.h"
#include "Classes/screens/entry/ExpenseViewController.h"
#include "Classes/screens/entry/GetName.h"
#include "Classes/screens/entry/MultiCategoriesVC.h"
#include "Classes/screens/entry/OneTimeIncomeViewController.h"
#include "Classes/screens/entry/PayeeAddViewController.h"
#include "Classes/screens/entry/PayeeViewController2.h"
#include "Classes/screens/entry/PaymentsViewController.h"
#include "Classes/screens/entry/RecurringBillListViewController.h"
#include "Classes/screens/entry/RecurringDateViewController.h"
#include "Classes/screens/entry/RecurringExpenseListViewController.h"
#include "Classes/screens/entry/RecurringExpenseViewController.h"
#include "Classes/screens/entry/RecurringIncomeViewController.h"
#include "Classes/screens/entry/RecurringTransferViewController.h"
#include "Classes/screens/entry/SearchExpenceViewController.h"
#include "Classes/screens/entry/SelectViewController.h"
#include "Classes/screens/entry/SplitOptions.h"
#include "Classes/screens/entry/SubCategoryViewController.h"
#include "Classes/screens/entry/TransferViewController.h"
#include "Classes/screens/exchange/AccountImport.h"
#include "Classes/screens/exchange/AccountSelectVC.h"
#include "Classes/screens/exchange/AddInstitutionVC.h"
#include "Classes/screens/exchange/BackupRestoreViewController.h"
#include "Classes/screens/exchange/DBBackupRestoreVC.h"
#include "Classes/screens/exchange/DCPasswordVC.h"
#include "Classes/screens/exchange/EmailBackupViewController.h"
#include "Classes/screens/exchange/ExportViewController2.h"
#include "Classes/screens/exchange/FITranReview.h"
#include "Classes/screens/exchange/FITransListVC.h"
#include "Classes/screens/exchange/IconUploadViewController.h"
#include "Classes/screens/exchange/ImportOptions.h"
#include "Classes/screens/exchange/InstitutionListVC.h"
#include "Classes/screens/exchange/InstitutionSelectVC.h"
#include "Classes/screens/exchange/WiFiOFXUploadVC.h"
#include "Classes/screens/home/AboutViewController.h"
#include "Classes/screens/home/AccountForecastVC.h"
#include "Classes/screens/home/ChartsViewController.h"
#include "Classes/screens/home/ForecastVC.h"
#include "Classes/screens/home/FrontViewController.h"
#include "Classes/screens/home/Help2VC.h"
#include "Classes/screens/home/HelpViewController.h"
#include "Classes/screens/home/HomeViewController3.h"
#include "Classes/screens/home/HomeViewController9.h"
#include "Classes/screens/home/IncomeChartsViewController.h"
#include "Classes/screens/home/LookbackCategoryViewController.h"
#include "Classes/screens/home/LookbackChartsViewController.h"
#include "Classes/screens/home/LookbackViewController.h"
#include "Classes/screens/home/MenuViewController.h"
#include "Classes/screens/home/PasswordViewController.h"
#include "Classes/screens/home/PwVC.h"
#include "Classes/screens/home/SettingsViewController2.h"
#include "Classes/screens/home/SummaryViewController.h"
#include "Classes/screens/home/SupportViewController.h"
#include "Classes/screens/sync/CreateGroupViewController.h"
#include "Classes/screens/sync/DeviceListViewController.h"
#include "Classes/screens/sync/JoinGroupViewController.h"
#include "Classes/screens/sync/LeaveGroupViewController.h"
#include "Platform/foundation/Log.h"

namespace {

// Wraps the construction of T in a callable without arguments, so listing a screen builds nothing:
// make<PwVC>() yields a factory, and a PwVC comes into being when open calls it. T has to be
// constructible without arguments, and its shared_ptr has to convert to what Factory returns.
// PlaceholderViewController, whose constructor wants a screen name, would need its own lambda that
// supplies the name.
template <typename T>
ScreenCatalogue::Factory make() {
    return [] { return std::make_shared<T>(); };
}

using Entries = std::vector<std::pair<std::string, ScreenCatalogue::Factory>>;

// A new screen goes here: its name and its factory.
Entries& entries() {
    // A local static, so the list is filled when entries is first called, and whatever add or
    // remove changes later stays changed. The strings are what callers pass to open, for instance
    // "CategoryEditControllerMonthly" from the tablet frame, so renaming an entry means changing
    // its callers too. List each name once: find stops at the first match, and a second entry of
    // the same name would be listed by names but not opened.
    static Entries all{
        // The frames.
        {"HomeViewController9", make<HomeViewController9>()},
        {"HomeViewController3", make<HomeViewController3>()},
        {"MenuViewController", make<MenuViewController>()},
        {"PwVC", make<PwVC>()},
        // The home screens' tiles and rows, start pages and the tablet frame's detail screens.
        {"ExpenseViewController", make<ExpenseViewController>()},
        {"BillsViewController", make<BillsViewController>()},
        {"BillAddViewController", make<BillAddViewController>()},
        {"AdditionalBillOptions", make<AdditionalBillOptions>()},
        {"RecurringBillListViewController", make<RecurringBillListViewController>()},
        {"BillReminderOptions", make<BillReminderOptions>()},
        {"OneTimeIncomeViewController", make<OneTimeIncomeViewController>()},
        {"CategoryEditController", make<CategoryEditController>()},
        {"CategoryEditControllerMonthly", make<CategoryEditControllerMonthly>()},
        {"AccountViewController2", make<AccountViewController2>()},
        {"PayeeViewController2", make<PayeeViewController2>()},
        {"FrontViewController", make<FrontViewController>()},
        {"SearchExpenceViewController", make<SearchExpenceViewController>()},
        {"ExpenseAddViewController", make<ExpenseAddViewController>()},
        // The report screens: the look-back and its lists, and the charts of the monthly lists.
        {"LookbackViewController", make<LookbackViewController>()},
        {"LookbackCategoryViewController", make<LookbackCategoryViewController>()},
        {"LookbackChartsViewController", make<LookbackChartsViewController>()},
        {"ChartsViewController", make<ChartsViewController>()},
        {"IncomeChartsViewController", make<IncomeChartsViewController>()},
        // The side menu's rows and the tablet home screen's popovers.
        {"SummaryViewController", make<SummaryViewController>()},
        {"ForecastVC", make<ForecastVC>()},
        {"ExportViewController2", make<ExportViewController2>()},
        // The shared child screens of the entry screens.
        {"SelectViewController", make<SelectViewController>()},
        {"GetName", make<GetName>()},
        {"SplitOptions", make<SplitOptions>()},
        {"MultiCategoriesVC", make<MultiCategoriesVC>()},
        {"DatePickerViewController", make<DatePickerViewController>()},
        {"RecurringDateViewController", make<RecurringDateViewController>()},
        {"AccountViewController", make<AccountViewController>()},
        {"AccountAddViewController", make<AccountAddViewController>()},
        // Settings, help and support, and the screens they open.
        {"SettingsViewController2", make<SettingsViewController2>()},
        {"PasswordViewController", make<PasswordViewController>()},
        {"Help2VC", make<Help2VC>()},
        {"HelpViewController", make<HelpViewController>()},
        {"AboutViewController", make<AboutViewController>()},
        {"SupportViewController", make<SupportViewController>()},
        {"EmailBackupViewController", make<EmailBackupViewController>()},
        {"DBBackupRestoreVC", make<DBBackupRestoreVC>()},
        {"UnopenedLedgerViewController", make<UnopenedLedgerViewController>()},
        // Data exchange.
        {"BackupRestoreViewController", make<BackupRestoreViewController>()},
        {"IconUploadViewController", make<IconUploadViewController>()},
        {"AccountImport", make<AccountImport>()},
        {"WiFiOFXUploadVC", make<WiFiOFXUploadVC>()},
        {"ImportOptions", make<ImportOptions>()},
        {"FITransListVC", make<FITransListVC>()},
        {"FITranReview", make<FITranReview>()},
        {"AddInstitutionVC", make<AddInstitutionVC>()},
        {"InstitutionSelectVC", make<InstitutionSelectVC>()},
        {"AccountSelectVC", make<AccountSelectVC>()},
        // Family Sync, opened from the settings screen's Family Sync row.
        {"JoinGroupViewController", make<JoinGroupViewController>()},
        {"CreateGroupViewController", make<CreateGroupViewController>()},
        {"LeaveGroupViewController", make<LeaveGroupViewController>()},
        {"DeviceListViewController", make<DeviceListViewController>()},
        // The accounts screens and the screens they open.
        {"AccountIconSelectVC", make<AccountIconSelectVC>()},
        {"AccountOptions", make<AccountOptions>()},
        {"AccountInfoViewController", make<AccountInfoViewController>()},
        {"TransactionViewController", make<TransactionViewController>()},
        {"TransactionViewController2", make<TransactionViewController2>()},
        {"AccountForecastVC", make<AccountForecastVC>()},
        {"AddOneTimeIncomeViewController", make<AddOneTimeIncomeViewController>()},
        {"ExpenseListViewController", make<ExpenseListViewController>()},
        {"TransferViewController", make<TransferViewController>()},
        {"RecurringTransferViewController", make<RecurringTransferViewController>()},
        {"AddRecurringTransferViewController", make<AddRecurringTransferViewController>()},
        {"DCPasswordVC", make<DCPasswordVC>()},
        {"InstitutionListVC", make<InstitutionListVC>()},
        // The amount pad, the currency lists and the exchange-rate screen.
        {"AmountInputController", make<AmountInputController>()},
        {"ExchangeRateViewController", make<ExchangeRateViewController>()},
        {"CurrencyCodePickerViewController", make<CurrencyCodePickerViewController>()},
        {"CurrencyCodePickerViewControllerMaster", make<CurrencyCodePickerViewControllerMaster>()},
        // The category picker and the category form.
        {"CategoryViewController", make<CategoryViewController>()},
        {"SubCategoryViewController", make<SubCategoryViewController>()},
        {"CategoryAddViewController", make<CategoryAddViewController>()},
        // The payees and the payments to one.
        {"PayeeAddViewController", make<PayeeAddViewController>()},
        {"PaymentsViewController", make<PaymentsViewController>()},
        // The budget screens and the screens they open.
        {"SubCategoryEditController", make<SubCategoryEditController>()},
        {"SubCategoryEditControllerMonthly", make<SubCategoryEditControllerMonthly>()},
        {"BudgetAddViewController", make<BudgetAddViewController>()},
        {"BudgetOverrideController", make<BudgetOverrideController>()},
        {"BudgetHistoryViewController", make<BudgetHistoryViewController>()},
        {"OneBudgetViewController", make<OneBudgetViewController>()},
        {"BudgetOptions", make<BudgetOptions>()},
        // The expense list's toolbar.
        {"RecurringExpenseListViewController", make<RecurringExpenseListViewController>()},
        {"RecurringExpenseViewController", make<RecurringExpenseViewController>()},
        // The income list's toolbar.
        {"RecurringIncomeViewController", make<RecurringIncomeViewController>()},
        {"AddRecurringIncomeViewController", make<AddRecurringIncomeViewController>()},
    };
    // Returned by reference, because add and remove have to work on this table itself: a copy
    // would lose their changes, and the iterators from find would not belong to the container they
    // are compared with.
    return all;
}

// Walks the table from the front and answers the first entry whose name equals the given one, or
// entries().end() when there is none, which callers must rule out before using the iterator. It
// points into the shared vector, so it holds good only until the table next changes: emplace_back
// may move the entries and erase shifts the later ones. Look up afresh on each call and keep no
// iterator.
Entries::iterator find(const std::string& name) {
    return std::find_if(entries().begin(), entries().end(), [&](const auto& e) { return e.first == name; });
}

}  // namespace

// Copies the names out in table order, so the caller's list stays as it was when add or remove
// changes the table afterwards. Screens added under a new name come last.
std::vector<std::string> ScreenCatalogue::names() {
    std::vector<std::string> out;
    for (const auto& [name, factory] : entries()) out.push_back(name);
    return out;
}

// Answers from the table alone, without running the factory: true means that an entry exists, not
// that its screen has been opened.
bool ScreenCatalogue::contains(const std::string& name) { return find(name) != entries().end(); }

// Finds the entry and answers what its factory returns. For entries made with make that is a new
// screen on each call: opening "ExpenseViewController" twice gives two separate objects, which is
// how the tablet frame gets a new detail screen for each code it is sent. The catalogue keeps no
// reference to the screen, so the caller has to hold it.
std::shared_ptr<ui::ViewController> ScreenCatalogue::open(const std::string& name) {
    auto it = find(name);
    // An unlisted name is logged and answered with nullptr, so a caller that may pass one has to
    // check the result, as setSecondVCinSVC does in the tablet frame.
    if (it == entries().end()) {
        fnd::logf("No screen named %@ in the catalogue", name);
        return nullptr;
    }
    return it->second();
}

// Lists a screen at run time, or replaces the factory of one already listed. The factory is taken
// by value and moved into the table. Screens opened earlier are unaffected, since a factory
// matters only while open runs it.
void ScreenCatalogue::add(const std::string& name, Factory factory) {
    // Refused here, while the name is at hand, so that an empty factory does not get into the
    // table and fail later when open calls it. An entry already listed under that name keeps its
    // factory.
    if (!factory) {
        fnd::logf("No factory given for the screen %@", name);
        return;
    }
    // Replacing in place keeps the name unique and its position unchanged: adding "PwVC" while it
    // is listed leaves names with the same length, and the next open runs the new factory. A name
    // not yet listed goes to the end and makes the table one longer.
    if (auto it = find(name); it != entries().end())
        it->second = std::move(factory);
    else
        entries().emplace_back(name, std::move(factory));
}

// Drops the entry, after which contains answers false and open answers nullptr for that name until
// add lists it again. Screens already opened live on, since they belong to their holders.
void ScreenCatalogue::remove(const std::string& name) {
    // The check has to come first, because vector::erase needs an iterator to an element and end()
    // is not one; an unlisted name therefore changes nothing.
    if (auto it = find(name); it != entries().end()) entries().erase(it);
}
