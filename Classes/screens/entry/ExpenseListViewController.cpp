/*
 * Lists detail expenses in date order with their total in the navigation bar. A nonzero expenseKey
 * selects the parts of one split expense; zero selects one subcategory between two days. The
 * opener sets these fields before the view loads, viewDidLoad builds the title from them, and
 * updateView queries the database on each appearance. The table callbacks then read only items_,
 * and a tapped row opens the expense form.
 */
#include "Classes/screens/entry/ExpenseListViewController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/ExpenseFormRequest.h"
#include "Classes/screens/entry/ExpenseRows.h"
#include "Classes/screens/entry/ExpenseViewCell.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

// Call it before the view loads: the range title is built once in viewDidLoad, so a later call
// would change the rows at the next updateView but leave the old title.
void ExpenseListViewController::showSubCategoryExpenses(int subCategory, const std::string& start,
                                                        const std::string& end) {
    // A nonzero key would win over the range in both the title and the query.
    expenseKey = 0;
    subCatKey = subCategory;
    startDate = start;
    endDate = end;
}

void ExpenseListViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    titleView_ = std::make_shared<AccountNavBarView>(ui::Rect{69, 0, 182, 44});
    titleView_->label()->setText(
        expenseKey != 0 ? L("Split Expense")
                        : Utilities::getStartEndStringForStart(Utilities::getLocaleMediumDateFromDate(startDate),
                                                               Utilities::getLocaleMediumDateFromDate(endDate)));
    navigationItem().setTitleView(titleView_);
}

void ExpenseListViewController::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    // Querying here also picks up changes made in the expense form once it is popped.
    updateView();
}

bool ExpenseListViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void ExpenseListViewController::updateView() {
    // Rows and total start over together, or a second appearance would list and count every
    // expense twice.
    items_.clear();
    total_ = 0;
    const fnd::SqlFragment columns(ExpenseRows::kColumns);
    // With expenseKey 7 the rows are those whose masterKey is 7. Both queries are inner joins, so
    // an expense whose category or subcategory row is gone is neither listed nor totalled.
    const std::string query =
        expenseKey != 0
            ? fnd::sql(
                  "select %@ from Expense, SubCategory s, Category C WHERE isDetailEntry = 'Y' and "
                  "Expense.masterKey = %d and Expense.catKey = C.key and Expense.subCatKey = S.key order by "
                  "Expense.date;",
                  columns, expenseKey)
            : fnd::sql(
                  "select %@ from Expense, SubCategory s, Category C WHERE isDetailEntry = 'Y' and "
                  "Expense.subCatKey = %d and Expense.catKey = C.key and Expense.subCatKey = S.key and date >= "
                  "date(%@) and date <= date(%@) order by Expense.date;",
                  columns, subCatKey, startDate, endDate);
    fnd::SqlStatement rows(Utilities::theDateBase(), query);
    const std::string home = BVAppSettings::getNativeCurrency();
    while (rows.step()) {
        items_.push_back(ExpenseRows::read(rows, home));
        total_ += items_.back().amount;
    }
    // A failure is only logged; rows read before it stay listed and counted.
    if (rows.failed() || !rows.ok()) fnd::logf("Error in select statement %@ [%@].\n", query, rows.errorText());
    tableView()->reloadData();
    titleView_->label2()->setText(BVAppSettings::getPrintStringForAmount(total_));
}

ui::TableViewCellPtr ExpenseListViewController::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<ExpenseViewCell>(t.dequeueReusableCell("ExpenseListCell"));
    if (!cell) cell = std::make_shared<ExpenseViewCell>("ExpenseListCell");
    cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    cell->setSelectionStyle(ui::SelectionStyle::None);
    if (ip.row >= 0 && ip.row < static_cast<int>(items_.size()))
        cell->setExpense(items_[static_cast<std::size_t>(ip.row)], ip.row);
    return cell;
}

double ExpenseListViewController::tableViewHeightForRow(ui::TableView&, ui::IndexPath) {
    return ui::Device::isTablet() ? 45 : 40;
}

void ExpenseListViewController::tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) {
    if (ip.row < 0 || ip.row >= static_cast<int>(items_.size()) || !navigationController()) return;
    // The form gets its own copy of the row, so a later updateView that clears items_ cannot
    // affect it.
    if (auto form = ExpenseFormRequest{.expense = items_[static_cast<std::size_t>(ip.row)], .delegate = this}.open())
        navigationController()->pushViewController(form, true);
}

void ExpenseListViewController::childControllerDone(ui::ViewController&, bool, const fnd::Value&, const fnd::Value&,
                                                    const fnd::Value&) {
    // No reload is needed here, since viewWillAppear queries again.
    if (navigationController()) navigationController()->popViewController(true);
}
