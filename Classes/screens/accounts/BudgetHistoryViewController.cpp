/*
 * Collects a subcategory's budget periods from the database into one vector and shows each as a
 * table row. Every appearance goes through updateView, which rebuilds the vector and then reloads
 * the table, so row numbers and entries match. The row methods only read that vector by index.
 * Each entry carries its own start and end date, and those two dates drive both the spending sum
 * and the expense list opened by a tap.
 */
#include "Classes/screens/accounts/BudgetHistoryViewController.h"

#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/accounts/BudgetViewCell.h"
#include "Classes/screens/entry/ExpenseListRange.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/NavigationController.h"

namespace {

// Both end dates are included, so neighbouring periods must not share a day or its expenses would
// count in both. Only detail entries are summed.
double spendingBetween(int subCatKey, const std::string& start, const std::string& end) {
    return fnd::numberFromText(Utilities::getSingleValueFromSql(
        fnd::sql("SELECT sum(amount) FROM Expense WHERE isDetailEntry = 'Y' and subCatKey = %d and date >= %@ and "
                 "date <= %@;",
                 subCatKey, start, end),
        "Couldn't expense for subcategory"));
}

// The column name goes into the statement as a raw fragment because an identifier can't be a
// quoted value; pass only fixed column names from the code. Each call runs its own query.
std::string settingText(const char* column, int key) {
    return Utilities::getSingleValueFromSql(
        fnd::sql("SELECT %@ FROM BudgetSettings WHERE key=%d;", fnd::SqlFragment(column), key),
        "Couldn't get startDate from BudgetSettings");
}

}  // namespace

// Reads the names of category and subCategory once, so the opener has to fill both before the view
// loads.
void BudgetHistoryViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    titleView_ = std::make_shared<AccountNavBarView>(ui::Rect{69, 0, 182, 44});
    titleView_->label()->setText(subCategory.name);
    titleView_->label2()->setText(category.name);
    navigationItem().setTitleView(titleView_);
    setTitle(subCategory.name);
}

void BudgetHistoryViewController::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    updateView();
}

void BudgetHistoryViewController::updateView() {
    setupItems();
    tableView()->reloadData();
}

bool BudgetHistoryViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

// Fills the list in display order: the current period first, then the closed ones. Clearing first
// keeps a repeated appearance from adding the same periods again.
void BudgetHistoryViewController::setupItems() {
    items_.clear();
    // A key below 1 counts as no budget setting and leads to the calendar month branch.
    const int key = fnd::intFromText(Utilities::getSingleValueFromSql(
        fnd::sql("SELECT key from BudgetSettings WHERE budgetType = 'E' and catKey = %d and subCatKey = %d;",
                 category.key, subCategory.key),
        "Couldn't get budgetSettingsKey"));
    // The current period shows the figures of its own dates, whichever list the screen came from.
    if (key >= 1) {
        HistoryEntry current;
        current.startDate = settingText("startDate", key);
        current.endDate = settingText("endDate", key);
        current.amount = BudgetCalc::getBudget(subCategory.key, current.startDate, current.endDate);
        // The rollover stays apart from the amount here; the row adds the two when it is drawn.
        current.rolloverBalance = fnd::numberFromText(settingText("rolloverBalance", key));
        current.expense = spendingBetween(subCategory.key, current.startDate, current.endDate);
        items_.push_back(current);
    } else if (const auto today = LedgerDate::today()) {
        HistoryEntry month;
        // Day 1 exists in every month, so the date can be dereferenced. The last day comes from
        // stepping a month on and a day back: in February 2024 the first is 2024-02-01, a month
        // later is 2024-03-01, and a day less gives 2024-02-29, with no table of month lengths.
        const LedgerDate first = *LedgerDate::fromCivil(today->year(), today->month(), 1);
        month.startDate = first.text();
        month.endDate = first.plusMonths(1).plusDays(-1).text();
        month.expense = spendingBetween(subCategory.key, month.startDate, month.endDate);
        // A month whose spending sums to zero or less gets no row, so the list can be empty when
        // there is no closed period either.
        if (month.expense > 0) items_.push_back(month);
    }

    // The order covers only the closed periods; the current one is already in the vector and stays
    // on top whatever its end date.
    const std::string query = fnd::sql(
        "SELECT key, startDate, endDate, amount, rolloverBalance FROM BudgetHistory WHERE subCatKey = %d "
        "ORDER BY endDate DESC;",
        subCategory.key);
    fnd::SqlStatement rows(Utilities::theDateBase(), query);
    while (rows.step()) {
        HistoryEntry entry;
        // Column indexes start at 0, which is the key and is not read, so the start date is column
        // 1. A change to the SELECT list must keep these numbers in step.
        entry.startDate = rows.columnText(1);
        entry.endDate = rows.columnText(2);
        entry.amount = fnd::numberFromText(rows.columnText(3));
        entry.rolloverBalance = fnd::numberFromText(rows.columnText(4));
        entry.expense = spendingBetween(subCategory.key, entry.startDate, entry.endDate);
        items_.push_back(std::move(entry));
    }
    // Checked after the loop because a failing step also ends it. Periods read before the failure
    // remain in the list.
    if (rows.failed() || !rows.ok()) fnd::logf("Error in select statement %@ [%@].\n", query, rows.errorText());
}

ui::TableViewCellPtr BudgetHistoryViewController::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    // A reused cell still holds the values of its former row, so every figure is set again below,
    // even those that are constant on this screen.
    auto cell = std::dynamic_pointer_cast<BudgetViewCell>(t.dequeueReusableCell("BudgetViewCell"));
    if (!cell) cell = std::make_shared<BudgetViewCell>("BudgetViewCell");
    cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    if (ip.row < 0 || ip.row >= static_cast<int>(items_.size())) return cell;
    const HistoryEntry& entry = items_[static_cast<std::size_t>(ip.row)];
    cell->label1Str = Utilities::getStartEndStringForStart(Utilities::getLocaleMediumDateFromDate(entry.startDate),
                                                           Utilities::getLocaleMediumDateFromDate(entry.endDate));
    // The rollover is folded into the budget and its own field set to 0, so it isn't shown twice.
    // With an amount of 100, a rollover of 20 and spending of 90, the row gets a budget of 120 and
    // 30 available.
    cell->budgetAmount = entry.amount + entry.rolloverBalance;
    cell->rolloverBalance = 0;
    cell->expAmount = entry.expense;
    cell->availableAmount = entry.amount + entry.rolloverBalance - entry.expense;
    cell->budgetCycle = -1;
    cell->icon = subCategory.icon.empty() ? std::nullopt : std::optional<std::string>(subCategory.icon);
    cell->position = 0;
    cell->setAccessibilityLabel(cell->label1Str);
    return cell;
}

void BudgetHistoryViewController::tableViewDidSelectRow(ui::TableView& t, ui::IndexPath ip) {
    t.deselectRow(ip);
    if (ip.row < 0 || ip.row >= static_cast<int>(items_.size()) || !navigationController()) return;
    // This refers into items_, so it must be used before anything rebuilds the list.
    const HistoryEntry& entry = items_[static_cast<std::size_t>(ip.row)];
    auto list = ScreenCatalogue::open("ExpenseListViewController");
    if (!list) return;
    // The screen is opened by name and known here only through the range interface. The dates are
    // handed over before the push so that the list has them when it appears.
    if (auto* range = dynamic_cast<ExpenseListRange*>(list.get()))
        range->showSubCategoryExpenses(subCategory.key, entry.startDate, entry.endDate);
    navigationController()->pushViewController(list, true);
}
