/*
 * Everything on the screen follows from one month offset, displayMonth. setupItems turns it into a
 * date window and fills each category's figures for that window; updateView then adds up the rows
 * and refreshes the caption, totals and table. Both arrow buttons and the title's callback go
 * through step.
 */
#include "Classes/screens/accounts/CategoryEditControllerMonthly.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/screens/accounts/BudgetMonthFigures.h"
#include "Classes/screens/accounts/SubCategoryEditControllerMonthly.h"
#include "Classes/screens/home/ScreenCatalogue.h"

void CategoryEditControllerMonthly::viewDidLoad() {
    // Set first, so the month is already right if the base class reads rows or builds captions
    // while it loads.
    displayMonth = BudgetMonthWindow::offsetHoldingToday();
    CategoryEditController::viewDidLoad();
}

std::shared_ptr<ui::View> CategoryEditControllerMonthly::makeTitleView() {
    auto view = BudgetListParts::monthTitleView([this](int direction) { step(direction); });
    titleLabel_ = view->label();
    titleLabel2_ = view->label2();
    return view;
}

void CategoryEditControllerMonthly::setupItems() {
    const BudgetMonthWindow::Window window = BudgetMonthWindow::windowFor(displayMonth);
    readRows("SELECT key, 0, name, icon, deleteOK FROM Category ORDER BY seqNum;",
             [&](Row& row) { BudgetMonthFigures::fillCategory(row, window); });
}

void CategoryEditControllerMonthly::updateView() {
    setupItems();
    BudgetListParts::Totals totals = BudgetListParts::totalsOf(rows_);
    const double oneBudget = BVAppSettings::getInitialBudget();
    // Available is added to, not replaced, so what the rows sum to stays in: rows giving budget 0
    // and available -30 with a total budget of 100 show 100 and 70.
    if (totals.budget == 0 && oneBudget > 0) {
        totals.budget = oneBudget;
        totals.available += oneBudget;
    }
    if (titleLabel_) titleLabel_->setText(BudgetMonthWindow::caption(displayMonth));
    setTotals(totals.budget, totals.available);
    tableView()->reloadData();
}

void CategoryEditControllerMonthly::leftButtonPressed() { step(-1); }
void CategoryEditControllerMonthly::rightButtonPressed() { step(1); }

void CategoryEditControllerMonthly::step(int direction) {
    const int month = BudgetMonthWindow::stepped(displayMonth, direction);
    // An unchanged offset means there is no further month that way, so nothing is read again.
    if (month == displayMonth) return;
    displayMonth = month;
    updateView();
}

void CategoryEditControllerMonthly::rowChosen(const Row& row) {
    auto list = ScreenCatalogue::open<SubCategoryEditControllerMonthly>("SubCategoryEditControllerMonthly");
    if (!list) return;
    list->selectedMonth = displayMonth;
    pushSubCategories(list, row);
}
