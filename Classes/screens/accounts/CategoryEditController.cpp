/*
 * Shows the category list with budget figures. Each appearance runs updateView, which has
 * setupItems read the categories with their figures, sums them or puts the one total budget in
 * their place, and passes the result to setTotals for the title and toolbar. While editing is on,
 * the cells come from CategoryViewController. A tapped row pushes its subcategory screen with this
 * controller as delegate, and the toolbar buttons open their screens through showTool.
 */
#include "Classes/screens/accounts/CategoryEditController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/screens/accounts/SubCategoryEditController.h"
#include "Classes/screens/entry/AccountNavBarView.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/iOS7Theme.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

// The texts fill Words by position, so their order must match its fields. The object is built
// once, on the first call, which makes it valid to return a reference.
const CategoryTreeList::Words& CategoryEditController::words() const {
    static const Words w{"Categories",         "Add a new Category",
                         "Add Category",       "Edit Category",
                         "BudgetViewCell",     "CatEditCell",
                         "Duplicate Category", "A category with this name already exists. Please check.",
                         "Category",           "Couldn't update seqNum"};
    return w;
}

void CategoryEditController::loadView() { parts_.load(*this); }

void CategoryEditController::viewDidLoad() {
    CategoryViewController::viewDidLoad();
    // Kept in a member because setEditing takes the view out of the navigation bar and later puts
    // it back. makeTitleView is virtual, so a subclass can supply its own.
    titleView_ = makeTitleView();
    navigationItem().setTitleView(titleView_);
    oneBudgetBarButton_ = ui::BarButtonItem::withTitle(L("OneBudget"), ui::BarButtonItemStyle::Bordered,
                                                       [this](ui::BarButtonItem&) { oneBudgetButtonPressed(); });
    auto settings = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{0, 0, 30, 30});
    if (auto image = iOS7Theme::getSettingsIcon()) settings->setBackgroundImage(*image);
    settings->setAccessibilityLabel(L("Budget Options"));
    settings->addTarget([this](ui::View&) { settingsButtonPressed(); });
    settingsBarButton_ = ui::BarButtonItem::withCustomView(settings);
    // Comes last because it is handed both bar buttons, which have to exist by then.
    parts_.layOut(*this, oneBudgetBarButton_, settingsBarButton_);
}

// Keeps both labels of the new view in members; setTotals writes the budget total into the second.
std::shared_ptr<ui::View> CategoryEditController::makeTitleView() {
    auto view = std::make_shared<AccountNavBarView>(ui::Rect{69, 0, 182, 44});
    view->label()->setText(L("Budget"));
    titleLabel_ = view->label();
    titleLabel2_ = view->label2();
    return view;
}

// The totals are stored even when a label does not exist, so budgetTotal and availableTotal answer
// correctly either way.
void CategoryEditController::setTotals(double budget, double available) {
    budgetTotal_ = budget;
    availableTotal_ = available;
    if (titleLabel2_) titleLabel2_->setText(BVAppSettings::getPrintStringForAmount(budget));
    if (parts_.statsLabel2()) parts_.statsLabel2()->setText(BVAppSettings::getPrintStringForAmount(available));
}

// Calls the table view controller's version directly, passing over CategoryViewController. The
// title is set on each appearance because pushSubCategories empties it.
void CategoryEditController::viewWillAppear(bool animated) {
    ui::TableViewController::viewWillAppear(animated);
    setTitle(L("Categories"));
    updateView();
    adjustDisplay();
}

void CategoryEditController::setEditing(bool editing, bool animated) {
    CategoryViewController::setEditing(editing, animated);
    // While editing the plain title names the list.
    navigationItem().setTitleView(editing ? nullptr : titleView_);
}

// Reads the categories in their seqNum order and lets the callback add each one's figures from
// BudgetAmountCache, so the row already holds what its cell and the totals need.
void CategoryEditController::setupItems() {
    readRows("SELECT key, 0, name, icon, deleteOK FROM Category ORDER BY seqNum;", [](Row& row) {
        const CategoryBudget figures = BudgetAmountCache::fetchCategoryBudget(row.key);
        row.budgetAmount = figures.budgetAmount;
        row.expenseAmount = figures.expenseAmount;
        row.availableAmount = figures.availableAmount;
        row.budgetCycle = figures.budgetCycle;
    });
}

void CategoryEditController::updateView() {
    setupItems();
    BudgetListParts::Totals totals = BudgetListParts::totalsOf(rows_);
    // A sum of 0 is taken as no category budgets. With one total budget of 1000 and 300 spent in
    // the current monthly cycle, the title shows 1000 and the toolbar 700; without a total budget
    // both show 0.
    if (totals.budget == 0) {
        const double oneBudget = BVAppSettings::getInitialBudget();
        if (oneBudget > 0) {
            totals.budget = oneBudget;
            totals.available = oneBudget - HomeViewCache::expensesOfCycle(HomeViewCache::currentMonthlyCycle());
        } else {
            totals.available = 0;
        }
    }
    setTotals(totals.budget, totals.available);
    tableView()->reloadData();
}

// Does nothing before the view is loaded, as there are no bounds to arrange by yet.
void CategoryEditController::adjustDisplay() {
    if (isViewLoaded()) parts_.adjustDisplay(*this, view()->bounds());
}

// The isRecordRow test also guards the index into rows_: a row that stands for no category gets
// its cell from the base class.
ui::TableViewCellPtr CategoryEditController::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    if (isEditing() || !isRecordRow(ip.row)) return CategoryViewController::tableViewCellForRow(t, ip);
    const Row& row = rows_[static_cast<std::size_t>(ip.row)];
    return BudgetListParts::budgetCell(t, row, ip.row, row.budgetAmount, 0);
}

void CategoryEditController::rowChosen(const Row& row) {
    pushSubCategories(ScreenCatalogue::open<SubCategoryEditController>("SubCategoryEditController"), row);
}

// The category is copied into the new screen before the push, so it is in place when that screen
// appears. Without a screen or a navigation controller nothing changes, not even the title.
void CategoryEditController::pushSubCategories(const std::shared_ptr<SubCategoryEditController>& list, const Row& row) {
    if (!list || !navigationController()) return;
    setTitle("");
    list->category.key = row.key;
    list->category.name = row.name;
    list->category.icon = row.icon;
    list->category.deleteOK = row.deleteOK;
    list->delegate = this;
    navigationController()->pushViewController(list, true);
}

// The reload flag can be ignored because viewWillAppear refreshes the list when this screen comes
// back.
void CategoryEditController::childControllerDone(ui::ViewController&, bool, const fnd::Value&, const fnd::Value&,
                                                 const fnd::Value&) {
    if (navigationController()) navigationController()->popViewController(true);
}

void CategoryEditController::oneBudgetButtonPressed() {
    showTool(ScreenCatalogue::open("OneBudgetViewController"), *oneBudgetBarButton_, ui::ArrowAny);
}

void CategoryEditController::settingsButtonPressed() {
    showTool(ScreenCatalogue::open("BudgetOptions"), *settingsBarButton_, ui::ArrowDown);
}

// On a phone the screen is pushed; on a tablet it opens in a popover at the button, inside a
// navigation controller of its own. Without a screen, an open popover stays as it is.
void CategoryEditController::showTool(const std::shared_ptr<ui::ViewController>& screen, const ui::BarButtonItem& from,
                                      unsigned arrows) {
    if (!screen) return;
    if (!ui::Device::isTablet()) {
        if (navigationController()) navigationController()->pushViewController(screen, true);
        return;
    }
    // The previous popover is dismissed without animation before its member is replaced, so two
    // are not open at once.
    if (popoverController_) popoverController_->dismissPopover(false);
    screen->setContentSizeForViewInPopover({320, 416});
    popoverController_ = ui::PopoverController::make(ui::NavigationController::withRoot(screen));
    popoverController_->presentFromBarButtonItem(from, arrows);
}
