/*
 * Maps screen names to functions that build the screens, and opens a screen by its name. The table
 * is one vector, created on first use and shared by the methods here; lookups go through find,
 * which gives a position in it or its end. A name is unknown, listed with an empty factory, or
 * listed with a working one, and open answers these with null, a placeholder page or a new screen.
 * Screens added or removed at run time change the same vector, so later calls see the difference.
 * No lock guards it, so a change must not overlap with another call.
 */
#include "Classes/home/ScreenCatalogue.h"

#include <algorithm>
#include <utility>

#include "Classes/accounts/AccountAddViewController.h"
#include "Classes/accounts/AccountIconSelectVC.h"
#include "Classes/accounts/AccountInfoViewController.h"
#include "Classes/accounts/AccountOptions.h"
#include "Classes/accounts/AccountViewController2.h"
#include "Classes/accounts/BudgetAddViewController.h"
#include "Classes/accounts/BudgetHistoryViewController.h"
#include "Classes/accounts/BudgetOptions.h"
#include "Classes/accounts/BudgetOverrideController.h"
#include "Classes/accounts/CategoryEditController.h"
#include "Classes/accounts/CategoryEditControllerMonthly.h"
#include "Classes/accounts/OneBudgetViewController.h"
#include "Classes/accounts/SubCategoryEditController.h"
#include "Classes/accounts/SubCategoryEditControllerMonthly.h"
#include "Classes/accounts/TransactionViewController.h"
#include "Classes/accounts/TransactionViewController2.h"
#include "Classes/entry/AccountViewController.h"
#include "Classes/entry/AddOneTimeIncomeViewController.h"
#include "Classes/entry/AddRecurringIncomeViewController.h"
#include "Classes/entry/AddRecurringTransferViewController.h"
#include "Classes/entry/AdditionalBillOptions.h"
#include "Classes/entry/AmountInputController.h"
#include "Classes/entry/BillAddViewController.h"
#include "Classes/entry/BillReminderOptions.h"
#include "Classes/entry/BillsViewController.h"
#include "Classes/entry/CategoryAddViewController.h"
#include "Classes/entry/CategoryViewController.h"
#include "Classes/entry/ChildScreenDemo.h"
#include "Classes/entry/CurrencyCodePickerViewController.h"
#include "Classes/entry/CurrencyCodePickerViewControllerMaster.h"
#include "Classes/entry/DatePickerViewController.h"
#include "Classes/entry/ExchangeRateViewController.h"
#include "Classes/entry/ExpenseAddViewController.h"
#include "Classes/entry/ExpenseListViewController.h"
#include "Classes/entry/ExpenseViewController.h"
#include "Classes/entry/GetName.h"
#include "Classes/entry/MultiCategoriesVC.h"
#include "Classes/entry/OneTimeIncomeViewController.h"
#include "Classes/entry/PayeeAddViewController.h"
#include "Classes/entry/PayeeViewController2.h"
#include "Classes/entry/PaymentsViewController.h"
#include "Classes/entry/RecurringBillListViewController.h"
#include "Classes/entry/RecurringDateViewController.h"
#include "Classes/entry/RecurringExpenseListViewController.h"
#include "Classes/entry/RecurringExpenseViewController.h"
#include "Classes/entry/RecurringIncomeViewController.h"
#include "Classes/entry/RecurringTransferViewController.h"
#include "Classes/entry/SearchExpenceViewController.h"
#include "Classes/entry/SelectViewController.h"
#include "Classes/entry/SplitOptions.h"
#include "Classes/entry/SubCategoryViewController.h"
#include "Classes/entry/TransferViewController.h"
#include "Classes/exchange/AccountImport.h"
#include "Classes/exchange/AccountSelectVC.h"
#include "Classes/exchange/AddInstitutionVC.h"
#include "Classes/exchange/BackupRestoreViewController.h"
#include "Classes/exchange/DBBackupRestoreVC.h"
#include "Classes/exchange/DCPasswordVC.h"
#include "Classes/exchange/EmailBackupViewController.h"
#include "Classes/exchange/ExportViewController2.h"
#include "Classes/exchange/FITranReview.h"
#include "Classes/exchange/FITransListVC.h"
#include "Classes/exchange/IconUploadViewController.h"
#include "Classes/exchange/ImportOptions.h"
#include "Classes/exchange/InstitutionListVC.h"
#include "Classes/exchange/InstitutionSelectVC.h"
#include "Classes/exchange/WiFiOFXUploadVC.h"
#include "Classes/home/AboutViewController.h"
#include "Classes/home/AccountForecastVC.h"
#include "Classes/home/ChartsViewController.h"
#include "Classes/home/ForecastVC.h"
#include "Classes/home/FrontViewController.h"
#include "Classes/home/Help2VC.h"
#include "Classes/home/HelpViewController.h"
#include "Classes/home/HomeViewController3.h"
#include "Classes/home/HomeViewController9.h"
#include "Classes/home/IncomeChartsViewController.h"
#include "Classes/home/LookbackCategoryViewController.h"
#include "Classes/home/LookbackChartsViewController.h"
#include "Classes/home/LookbackViewController.h"
#include "Classes/home/MenuViewController.h"
#include "Classes/home/PasswordViewController.h"
#include "Classes/home/PlaceholderViewController.h"
#include "Classes/home/PwVC.h"
#include "Classes/home/SettingsViewController2.h"
#include "Classes/home/SummaryViewController.h"
#include "Classes/home/SupportViewController.h"
#include "Classes/sync/CreateGroupViewController.h"
#include "Classes/sync/DeviceListViewController.h"
#include "Classes/sync/JoinGroupViewController.h"
#include "Classes/sync/LeaveGroupViewController.h"
#include "Platform/foundation/Log.h"

namespace {

// Turns a screen class into a factory. The lambda captures nothing and constructs the screen when
// it is called, so filling the table builds no screen, and opening one name twice gives two
// separate objects. T needs a constructor without arguments and must derive from
// ui::ViewController, or its pointer does not convert to the type open returns. Anything more is
// up to the caller: a MenuViewController, for one, starts with a null delegate, and its Settings
// button does nothing until setDelegate is called.
template <typename T>
ScreenCatalogue::Factory make() {
    // The catalogue keeps no pointer to the new screen, so the screen lives only as long as its
    // holders keep it.
    return [] { return std::make_shared<T>(); };
}

using Entries = std::vector<std::pair<std::string, ScreenCatalogue::Factory>>;

// A new screen goes here: its name and its factory (none yet: a placeholder stands in).
Entries& entries() {
    // Filled once, at the first call, and then kept, so the catalogue does not depend on the order
    // in which the program's static objects are set up. The compiler does not check a name against
    // its class: a misspelt one still compiles but is not found under the right spelling. A name
    // must stand here once, because find stops at the first match and a second entry would never
    // be opened.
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
        // The shared child screens of the entry screens, and a screen that tries them.
        {"SelectViewController", make<SelectViewController>()},
        {"GetName", make<GetName>()},
        {"SplitOptions", make<SplitOptions>()},
        {"MultiCategoriesVC", make<MultiCategoriesVC>()},
        {"DatePickerViewController", make<DatePickerViewController>()},
        {"RecurringDateViewController", make<RecurringDateViewController>()},
        {"AccountViewController", make<AccountViewController>()},
        {"AccountAddViewController", make<AccountAddViewController>()},
        {"ChildScreenDemo", make<ChildScreenDemo>()},
        // Settings, help and support, and the screens they open.
        {"SettingsViewController2", make<SettingsViewController2>()},
        {"PasswordViewController", make<PasswordViewController>()},
        {"Help2VC", make<Help2VC>()},
        {"HelpViewController", make<HelpViewController>()},
        {"AboutViewController", make<AboutViewController>()},
        {"SupportViewController", make<SupportViewController>()},
        {"EmailBackupViewController", make<EmailBackupViewController>()},
        {"DBBackupRestoreVC", make<DBBackupRestoreVC>()},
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
    // Handed out by reference so that add and remove change the table itself. With a copy, the
    // begin and end that find takes would also belong to two different vectors.
    return all;
}

// Walks the table from the front and compares whole names, upper and lower case distinct; an
// unknown name gives entries().end(), which callers must test for before they use the result. The
// position holds only until the next add or remove, since appending can move the vector's storage
// and erasing shifts the entries behind. Look the name up again rather than keep the iterator.
Entries::iterator find(const std::string& name) {
    // The entry is taken by reference; by value, each comparison would copy a string and a
    // factory.
    return std::find_if(entries().begin(), entries().end(), [&](const auto& e) { return e.first == name; });
}

}  // namespace

// Copies the names in table order, with screens added at run time at the end. Entries with an
// empty factory are listed too, so a name from here may still open as a placeholder; isBuilt tells
// the two apart. For example, after remove("PwVC") and add of a new name "A", MenuViewController
// is followed directly by ExpenseViewController, and "A" comes last.
std::vector<std::string> ScreenCatalogue::names() {
    std::vector<std::string> out;
    // The binding has to name both halves of the pair, though only the name is used; the reference
    // avoids copying the factory.
    for (const auto& [name, factory] : entries()) out.push_back(name);
    return out;
}

// True for an entry with an empty factory as well, so it tells whether open knows the name, not
// whether the real screen exists.
bool ScreenCatalogue::contains(const std::string& name) { return find(name) != entries().end(); }

// False both for an unknown name and for a listed one whose factory is empty. Use contains to tell
// these two cases apart.
bool ScreenCatalogue::isBuilt(const std::string& name) {
    auto it = find(name);
    // The end test must come first: the end position has no entry whose factory could be read.
    return it != entries().end() && it->second;
}

// Builds a new screen at each call and passes it to the caller, who is left to show it. Null means
// that the name is not listed or that the factory itself returned null, so callers must check the
// result.
std::shared_ptr<ui::ViewController> ScreenCatalogue::open(const std::string& name) {
    auto it = find(name);
    // An unknown name is logged and answered with null instead of a placeholder, so a misspelt
    // name does not pass for a screen that is still to be built.
    if (it == entries().end()) {
        fnd::logf("No screen named %@ in the catalogue", name);
        return nullptr;
    }
    // An empty factory cannot be called, so this test has to stand before the call below. The
    // placeholder takes the requested name, and its screenName() gives it back.
    if (!it->second) return std::make_shared<PlaceholderViewController>(name);
    // The factory runs from its place in the table. A screen's constructor must therefore not add
    // or remove entries, as that could move or destroy the function while it is still running.
    return it->second();
}

// Registers a screen or replaces the factory of a listed one, which keeps names unique. A replaced
// entry stays where it was: add("PwVC", f) leaves it in fourth place in the initial table, while a
// new name goes to the end. An empty factory is accepted and makes the name open as a placeholder;
// unlike remove, this keeps the name listed. Screens already open are not affected.
void ScreenCatalogue::add(const std::string& name, Factory factory) {
    // The iterator is used before anything else touches the table; the append in the other branch
    // may move the storage and would leave it invalid.
    if (auto it = find(name); it != entries().end())
        it->second = std::move(factory);
    else
        entries().emplace_back(name, std::move(factory));
}

// Takes the name off the list, after which open logs it and returns null. The other entries keep
// their order. Removing a screen from the initial list lasts for the rest of the run, since that
// list is filled only once; add can bring the name back, but at the end.
void ScreenCatalogue::remove(const std::string& name) {
    // An unknown name is ignored. The test is needed because erasing at the end position is
    // undefined.
    if (auto it = find(name); it != entries().end()) entries().erase(it);
}
