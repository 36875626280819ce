/*
 * Lists one category's subcategories with their budget figures and hands a chosen one to the
 * budget entry form. Each time the screen appears, updateView leads to showItems, which calls
 * setupItems to read the rows and totals and then fills the labels and the table. setupItems,
 * updateView and makeTitleView are virtual, so a subclass can supply other figures and another
 * title while readSubCategories keeps the query and the sums in one place. Editing is left to the
 * base class, apart from the title and the reasons for refusing a delete.
 */
#include "Classes/screens/accounts/SubCategoryEditController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/screens/accounts/BudgetAddViewController.h"
#include "Classes/screens/entry/AccountNavBarView.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/NavigationController.h"

const CategoryTreeList::Words& SubCategoryEditController::words() const {
    // The strings fill Words by position, so their order has to match that struct's fields.
    static const Words w{"SubCategories",         "Add a new Subcategory",
                         "Add SubCategory",       "Edit SubCategory",
                         "BudgetViewCell",        "SubCatEditCell",
                         "Duplicate Subcategory", "A subcategory with this name already exists. Please check.",
                         "SubCategory",           "Couldn't update subcategory seqNum"};
    return w;
}

std::string SubCategoryEditController::deleteRefusal(const Row& row) const {
    const std::optional<Uses> uses = usesOf(row.key);
    // When the uses can't be counted the delete is refused too, since entries may still point to
    // the subcategory.
    if (!uses) return uncountedRefusal();
    if (uses->recurringExpenses > 0)
        return L("Recurring Expense entries exist for this subcategory. Please delete them first.");
    if (uses->expenses > 0)
        return L("Expense entries exist. You may use the Search screen to locate them and delete them first.");
    // Both expense counts are 0 by now, so only the bill counts are passed on.
    return usedByRefusal({.bills = uses->bills, .recurringBills = uses->recurringBills});
}

void SubCategoryEditController::loadView() { parts_.load(*this); }

void SubCategoryEditController::viewDidLoad() {
    SubCategoryViewController::viewDidLoad();
    setTitle(category.name);
    // Kept in a member because setEditing takes the view off the navigation bar and later puts the
    // same one back.
    titleView_ = makeTitleView();
    navigationItem().setTitleView(titleView_);
    parts_.layOut(*this, nullptr, nullptr);
}

std::shared_ptr<ui::View> SubCategoryEditController::makeTitleView() {
    auto view = std::make_shared<AccountNavBarView>(ui::Rect{69, 0, 182, 44});
    view->label()->setText(category.name);
    titleLabel_ = view->label();
    titleLabel2_ = view->label2();
    return view;
}

void SubCategoryEditController::viewWillAppear(bool animated) {
    // Goes straight to the table base class, past SubCategoryViewController; updateView below does
    // the reading for this screen.
    ui::TableViewController::viewWillAppear(animated);
    setTitle(category.name);
    updateView();
    adjustDisplay();
}

void SubCategoryEditController::setEditing(bool editing, bool animated) {
    SubCategoryViewController::setEditing(editing, animated);
    // Without a title view the bar falls back to the plain title, the category's name.
    navigationItem().setTitleView(editing ? nullptr : titleView_);
}

void SubCategoryEditController::setupItems() {
    readSubCategories([](Row& row) {
        // The figures are fetched once for each row, and they must all be set here because the
        // totals and the cells read them from the row.
        const SubCategoryBudget figures = BudgetAmountCache::fetchSubCategoryBudget(row.key);
        row.budgetAmount = figures.budgetAmount;
        row.budgetCycle = figures.budgetCycle;
        row.rolloverBalance = figures.rolloverBalance;
        row.expenseAmount = figures.expenseAmount;
        row.availableAmount = figures.availableAmount;
    });
}

void SubCategoryEditController::readSubCategories(const std::function<void(Row&)>& figures) {
    readRows(fnd::sql("SELECT key, catKey, name, icon, deleteOK, expenseType FROM SubCategory WHERE catKey = %d "
                      "ORDER BY seqNum;",
                      category.key),
             figures);
    // Summed after the read, because the figures exist only once the callback has filled the rows.
    // Every caller gets totals that match its own figures.
    const BudgetListParts::Totals totals = BudgetListParts::totalsOf(rows_);
    budgetTotal_ = totals.budget;
    availableTotal_ = totals.available;
}

void SubCategoryEditController::updateView() { showItems(); }

void SubCategoryEditController::showItems() {
    setupItems();
    if (titleLabel2_) titleLabel2_->setText(BVAppSettings::getPrintStringForAmount(budgetTotal_));
    if (parts_.statsLabel2()) parts_.statsLabel2()->setText(BVAppSettings::getPrintStringForAmount(availableTotal_));
    // A category without subcategories shows its add row at once.
    if (!isEditing() && rows_.empty()) setEditing(true, false);
    // Comes after the possible switch to editing, as cells and row heights depend on that mode.
    tableView()->reloadData();
}

void SubCategoryEditController::adjustDisplay() {
    // A rotation can be reported before the view is loaded, when there are no bounds to lay out
    // in.
    if (isViewLoaded()) parts_.adjustDisplay(*this, view()->bounds());
}

ui::TableViewCellPtr SubCategoryEditController::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    // Editing cells and the row that is not a record come from the base class; past this check the
    // row number is a valid index into rows_.
    if (isEditing() || !isRecordRow(ip.row)) return SubCategoryViewController::tableViewCellForRow(t, ip);
    const Row& row = rows_[static_cast<std::size_t>(ip.row)];
    return BudgetListParts::budgetCell(t, row, ip.row, row.budgetAmount, row.rolloverBalance);
}

void SubCategoryEditController::rowChosen(const Row& row) {
    auto form = ScreenCatalogue::open<BudgetAddViewController>("BudgetAddViewController");
    if (!form || !navigationController()) return;
    // The form gets the figures as the list holds them, and has to have them before it is pushed.
    form->category = category;
    form->subCategory.key = row.key;
    form->subCategory.catKey = row.catKey;
    form->subCategory.name = row.name;
    form->subCategory.icon = row.icon;
    form->subCategory.expenseType = row.expenseType;
    form->subCategory.budgetAmount = row.budgetAmount;
    form->subCategory.rolloverBalance = row.rolloverBalance;
    form->subCategory.expenseAmount = row.expenseAmount;
    form->subCategory.availableAmount = row.availableAmount;
    form->subCategory.budgetCycle = row.budgetCycle;
    // Without the delegate the form's answer would not reach childControllerDone, which pops it.
    form->delegate = this;
    navigationController()->pushViewController(form, true);
}

void SubCategoryEditController::childControllerDone(ui::ViewController&, bool, const fnd::Value&, const fnd::Value&,
                                                    const fnd::Value&) {
    if (navigationController()) navigationController()->popViewController(true);
}
