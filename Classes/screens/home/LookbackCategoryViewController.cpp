/*
 * Lists budget against expenses for a date range, one row for each category or, one level down,
 * for each subcategory of a single category. The opener sets startDate, endDate and categoryKey
 * before the view loads, since the title and the queries are built from them; key 0 stands for the
 * top level. Each appearance queries the ledger again into items_, which then feeds the table, the
 * row selection and the chart. Selecting a category pushes another instance of this same screen
 * with the category's key, and selecting a subcategory pushes its expense list.
 */
#include "Classes/screens/home/LookbackCategoryViewController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/accounts/BudgetViewCell.h"
#include "Classes/screens/entry/ExpenseListRange.h"
#include "Classes/screens/home/LookbackChartsViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/NavigationController.h"

LookbackCategoryViewController::LookbackCategoryViewController() : TableViewController(ui::TableViewStyle::Plain) {}

void LookbackCategoryViewController::viewDidLoad() {
    TableViewController::viewDidLoad();
    ScreenLook::tintNavigationBar(*this);
    setTitle(rangeCaption());
    navigationItem().setTitle(rangeCaption());
    auto chart = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{0, 0, 30, 30});
    if (auto image = ImageCache::getTemplateImage("PieChart.png")) chart->setBackgroundImage(*image);
    chart->setAccessibilityLabel(L("Chart"));
    // The handler holds a plain pointer to this screen, so it may run only while the screen
    // exists.
    chart->addTarget([this](ui::Control&) { chartButtonPressed(); });
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(chart));
}

void LookbackCategoryViewController::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    setTitle(rangeCaption());
    // Needed on every appearance and not just on load, because push() blanks this title when
    // another screen goes on top.
    navigationItem().setTitle(rangeCaption());
    BVAppSettings::setScreenMajor(2);
    updateView();
}

std::string LookbackCategoryViewController::rangeCaption() const {
    return Utilities::getStartEndStringForStart(startDate, endDate);
}

void LookbackCategoryViewController::updateView() {
    // The items must be rebuilt before the reload, as the table's row count and cells are read
    // from them.
    setupItems();
    tableView()->reloadData();
}

void LookbackCategoryViewController::setupItems() {
    // Emptied first because this runs at each appearance; otherwise the rows would pile up as
    // duplicates.
    items_->clear();
    const std::string start = Utilities::getSQLiteDateFromMediumDate(startDate);
    const std::string end = Utilities::getSQLiteDateFromMediumDate(endDate);
    // The left joins keep rows that have no expenses in the range, and IFNULL turns their missing
    // sum into 0. Only entries with isDetailEntry = 'Y' count, and both end dates are included:
    // detail entries of 30 on the first day and 12.50 on the last give 42.50.
    const std::string query =
        categoryKey == 0
            ? fnd::sql(
                  "SELECT key, name, icon, deleteOK, IFNULL(Exp.monthlyExp,0.0), IFNULL(SubCat.budget, 0.0) FROM "
                  "Category LEFT OUTER JOIN (select catKey, sum(amount) monthlyExp from Expense WHERE "
                  "isDetailEntry = 'Y' and date>=date(%@) and date <= date(%@)  group by 1) Exp ON Category.key = "
                  "Exp.catKey LEFT OUTER JOIN (select catKey, sum(amount/forPeriod) budget from SubCategory group "
                  "by 1) SubCat ON Category.key = SubCat.catKey ORDER BY seqNum;",
                  start, end)
            : fnd::sql(
                  "SELECT key, name, icon, deleteOK, IFNULL(Exp.monthlyExp,0.0), amount/forPeriod, expenseType "
                  "FROM SubCategory LEFT OUTER JOIN (select subCatKey, sum(amount) monthlyExp from Expense WHERE "
                  "isDetailEntry = 'Y' and date>=date(%@)  and date<=date(%@)  group by 1) Exp ON SubCategory.key "
                  "= Exp.subCatKey WHERE catKey = %d ORDER BY seqNum;",
                  start, end, categoryKey);
    fnd::SqlStatement rows(Utilities::theDateBase(), query);
    // Both queries return key, name, icon, deleteOK and the expense sum as their first five
    // columns, so one loop can read either by index. Keep that order in both when changing one.
    while (rows.step()) {
        Category item;
        item.key = rows.columnInt(0);
        item.name = rows.columnText(1);
        item.icon = rows.columnText(2);
        item.deleteOK = rows.columnText(3) == "Y";
        item.curMonthExp = rows.columnDouble(4);
        // The key is a category's at the top level and a subcategory's below it, hence the two
        // calls; both get the same dates as the expense sum.
        item.budgetAmount = categoryKey == 0 ? BudgetCalc::getBudgetForCat(item.key, start, end)
                                             : BudgetCalc::getBudget(item.key, start, end);
        items_->push_back(std::move(item));
    }
    // A failure is only logged, and rows read before it stay in the list.
    if (!rows.ok() || rows.failed()) fnd::logf("Error in select statement %@ [%@].\n", query, rows.errorText());
}

int LookbackCategoryViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(items_->size());
}

ui::TableViewCellPtr LookbackCategoryViewController::tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<BudgetViewCell>(table.dequeueReusableCell("BudgetViewCell"));
    if (!cell) cell = std::make_shared<BudgetViewCell>("BudgetViewCell");
    // A row outside the list returns the cell without filling it, instead of reading past the end
    // of items_.
    if (ip.row < 0 || ip.row >= static_cast<int>(items_->size())) return cell;
    // The budget line without a cycle caption or rollover: what is left is budget less expenses.
    const Category& item = (*items_)[static_cast<std::size_t>(ip.row)];
    cell->label1Str = item.name;
    // A reused cell may still carry another row's values, so an item without an icon has to reset
    // this field explicitly.
    cell->icon = item.icon.empty() ? std::nullopt : std::optional<std::string>(item.icon);
    cell->budgetAmount = item.budgetAmount;
    cell->expAmount = item.curMonthExp;
    cell->rolloverBalance = 0;
    cell->budgetCycle = -1;
    // Goes negative when overspent: a budget of 200 with expenses of 250 leaves -50.
    cell->availableAmount = item.budgetAmount - item.curMonthExp;
    cell->position = ip.row;
    cell->setAccessibilityLabel(item.name);
    cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    cell->setSelectionStyle(ui::SelectionStyle::None);
    return cell;
}

void LookbackCategoryViewController::tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) {
    if (ip.row < 0 || ip.row >= static_cast<int>(items_->size())) return;
    const int key = (*items_)[static_cast<std::size_t>(ip.row)].key;
    if (categoryKey == 0) {
        auto subcategories = ScreenCatalogue::open<LookbackCategoryViewController>("LookbackCategoryViewController");
        if (!subcategories) return;
        // The new screen gets the range and key before it is pushed, so its first title and query
        // already use them.
        subcategories->startDate = startDate;
        subcategories->endDate = endDate;
        subcategories->categoryKey = key;
        push(subcategories);
    } else {
        push(expenseListFor(key));
    }
}

std::shared_ptr<ui::ViewController> LookbackCategoryViewController::expenseListFor(int subCatKey) const {
    auto list = ScreenCatalogue::open("ExpenseListViewController");
    // The cast gives null both when no screen was opened and when it is of another type, and then
    // no range is set. A null result is still returned, and push() ignores it.
    if (auto* range = dynamic_cast<ExpenseListRange*>(list.get()))
        range->showSubCategoryExpenses(subCatKey, Utilities::getSQLiteDateFromMediumDate(startDate),
                                       Utilities::getSQLiteDateFromMediumDate(endDate));
    return list;
}

void LookbackCategoryViewController::chartButtonPressed() {
    auto chart = ScreenCatalogue::open<LookbackChartsViewController>("LookbackChartsViewController");
    if (!chart) return;
    // The chart takes over the range caption and the rows already loaded here, so it starts from
    // the figures in the table.
    chart->titleString = title();
    chart->items = items_;
    push(chart);
}

void LookbackCategoryViewController::push(std::shared_ptr<ui::ViewController> screen) {
    // Checked before the title is cleared, so that a push that cannot happen leaves the caption in
    // place.
    if (!screen || !navigationController()) return;
    navigationItem().setTitle("");
    navigationController()->pushViewController(std::move(screen), true);
}
