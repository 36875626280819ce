/*
 * Puts the subcategory list on a month window: selectedMonth gives the window in setupItems and
 * the caption in updateView, while reading, totals and display stay with the base class. The
 * arrows change the month through step.
 */
#include "Classes/screens/accounts/SubCategoryEditControllerMonthly.h"

#include "Classes/screens/accounts/BudgetMonthFigures.h"
#include "Platform/foundation/Sql.h"

std::shared_ptr<ui::View> SubCategoryEditControllerMonthly::makeTitleView() {
    auto view = BudgetListParts::monthTitleView([this](int direction) { step(direction); });
    titleLabel_ = view->label();
    titleLabel2_ = view->label2();
    return view;
}

void SubCategoryEditControllerMonthly::setupItems() {
    const BudgetMonthWindow::Window window = BudgetMonthWindow::windowFor(selectedMonth);
    readSubCategories([&](Row& row) { BudgetMonthFigures::fillSubCategory(row, window); });
}

void SubCategoryEditControllerMonthly::updateView() {
    // showItems fills in the totals but not the caption, so the caption is set here on each
    // update.
    if (titleLabel_) titleLabel_->setText(BudgetMonthWindow::caption(selectedMonth));
    showItems();
}

void SubCategoryEditControllerMonthly::leftButtonPressed() { step(-1); }
void SubCategoryEditControllerMonthly::rightButtonPressed() { step(1); }

void SubCategoryEditControllerMonthly::step(int direction) {
    const int month = BudgetMonthWindow::stepped(selectedMonth, direction);
    if (month == selectedMonth) return;
    selectedMonth = month;
    updateView();
}
