/*
 * Builds the common frame of the budget lists and fills their rows. A screen calls load first,
 * since layOut places the table and view that load created, and adjustDisplay does nothing until
 * layOut has made the toolbar. The toolbar and the two stats labels are kept as members so that
 * the screen can update them later. The row, total and title helpers are static and need none of
 * that state.
 */
#include "Classes/screens/accounts/BudgetListParts.h"

#include "Classes/screens/accounts/BudgetViewCell.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/TableViewController.h"

// The table goes into a container instead of being the screen's view itself, so the toolbar can
// sit beside it and stay in place while the rows scroll. The size is only a starting value.
void BudgetListParts::load(ui::TableViewController& screen) {
    auto container = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 460});
    container->setBackgroundColor(ui::Color::whiteColor());
    auto table = std::make_shared<ui::TableView>(container->bounds(), ui::TableViewStyle::Plain);
    container->addSubview(table);
    screen.setTableView(table);
    screen.setView(container);
}

void BudgetListParts::layOut(ui::TableViewController& screen, std::shared_ptr<ui::BarButtonItem> leading,
                             std::shared_ptr<ui::BarButtonItem> trailing) {
    // The table gives up exactly the toolbar's height. In a view 460 high with a toolbar of 44,
    // the table gets 416 and the toolbar starts at y 416.
    const ui::Rect base = screen.view()->bounds();
    toolbar_ = std::make_shared<ui::Toolbar>(ui::Rect{base.x, 0, base.width, 44});
    const double toolbarHeight = toolbar_->frame().height;
    toolbar_->setFrame({base.x, base.y + base.height - toolbarHeight, base.width, toolbarHeight});
    screen.tableView()->setFrame({base.x, base.y, base.width, base.height - toolbarHeight});
    // On a resize the table takes up the change in height, while the toolbar keeps its height and
    // follows the bottom edge through its flexible top margin.
    screen.tableView()->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    toolbar_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    screen.view()->addSubview(toolbar_);

    auto stats = std::make_shared<ui::View>(ui::Rect{0, 0, 140, 40});
    // The labels overlap by 5 points (2 to 22 and 17 to 37) to fit the toolbar, which is why their
    // backgrounds must be clear: an opaque second label would cover part of the first.
    statsLabel1_ = std::make_shared<ui::Label>(ui::Rect{0, 2, 140, 20}, L("Available"));
    statsLabel2_ = std::make_shared<ui::Label>(ui::Rect{0, 17, 140, 20});
    statsLabel1_->setTextColor(ui::Color::lightGray());
    statsLabel2_->setOutletName("statsLabel2");
    for (const auto& label : {statsLabel1_, statsLabel2_}) {
        label->setFont(ui::Font::system(12));
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setBackgroundColor(ui::Color::clear());
        stats->addSubview(label);
    }
    std::vector<std::shared_ptr<ui::BarButtonItem>> items;
    if (leading) items.push_back(std::move(leading));
    // Both spaces are added even when a button is null, so the stats view still floats between the
    // edges.
    items.push_back(ui::BarButtonItem::flexibleSpace());
    items.push_back(ui::BarButtonItem::withCustomView(stats));
    items.push_back(ui::BarButtonItem::flexibleSpace());
    if (trailing) items.push_back(std::move(trailing));
    toolbar_->setItems(items);
}

void BudgetListParts::adjustDisplay(ui::TableViewController& screen, ui::Rect bounds) {
    // Phones rely on the autoresizing masks alone. The toolbar is null when a turn comes before
    // layOut.
    if (!ui::Device::isTablet() || !toolbar_) return;
    const double h = toolbar_->frame().height;
    screen.tableView()->setFrame({bounds.x, bounds.y, bounds.width, bounds.height - h});
    screen.tableView()->reloadData();
    toolbar_->setFrame({bounds.x, bounds.y + bounds.height - h, bounds.width, h});
}

// The two amounts passed in replace the row's own budget and rollover, but what is available is
// taken from the row as it stands. A caller that folds the rollover into the budget should pass 0
// for the rollover.
ui::TableViewCellPtr BudgetListParts::budgetCell(ui::TableView& table, const CategoryTreeList::Row& row, int index,
                                                 double budgetAmount, double rolloverBalance) {
    auto cell = std::dynamic_pointer_cast<BudgetViewCell>(table.dequeueReusableCell("BudgetViewCell"));
    if (!cell) cell = std::make_shared<BudgetViewCell>("BudgetViewCell");
    cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    cell->label1Str = row.name;
    cell->icon = row.icon.empty() ? std::nullopt : std::optional<std::string>(row.icon);
    cell->budgetAmount = budgetAmount;
    cell->rolloverBalance = rolloverBalance;
    cell->expAmount = row.expenseAmount;
    cell->availableAmount = row.availableAmount;
    cell->budgetCycle = row.budgetCycle;
    cell->position = index;
    cell->setAccessibilityLabel(row.name);
    return cell;
}

std::shared_ptr<BudgetNavBarView> BudgetListParts::monthTitleView(const std::function<void(int)>& step) {
    auto view = std::make_shared<BudgetNavBarView>(ui::Rect{69, 0, 182, 44});
    // Each button keeps its own copy of `step`, so whatever it captures must live as long as the
    // title view.
    view->prevButton()->addTarget([step](ui::View&) { step(-1); });
    view->nextButton()->addTarget([step](ui::View&) { step(1); });
    return view;
}

BudgetListParts::Totals BudgetListParts::totalsOf(const std::vector<CategoryTreeList::Row>& rows) {
    Totals totals;
    for (const auto& row : rows) {
        // Adding the rollover suits both kinds of row, as those with it already folded in carry 0.
        // Rows of 100 plus 20 and 50 plus 0 give a budget of 170; no rows give 0.
        totals.budget += row.budgetAmount + row.rolloverBalance;
        totals.available += row.availableAmount;
    }
    return totals;
}
