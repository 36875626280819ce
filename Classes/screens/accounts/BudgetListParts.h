#pragma once
// What the four budget list screens share: their view (the table above a toolbar that carries the
// "Available" total between the screen's own buttons), the tablet layout after a turn, and the
// budget row of one category or subcategory.
#include <functional>
#include <memory>
#include <vector>

#include "Classes/screens/entry/CategoryTreeList.h"
#include "Classes/screens/look/BudgetNavBarView.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/Toolbar.h"

class BudgetListParts {
public:
    // The screen's view, holding its table (call from loadView).
    void load(ui::TableViewController& screen);
    // Places the table and the toolbar, which holds `leading`, the stats view and `trailing`, each
    // pair apart by flexible space (call from viewDidLoad).
    void layOut(ui::TableViewController& screen, std::shared_ptr<ui::BarButtonItem> leading,
                std::shared_ptr<ui::BarButtonItem> trailing);
    // Tablets: the table fills `bounds` above the toolbar along their bottom edge.
    void adjustDisplay(ui::TableViewController& screen, ui::Rect bounds);

    // The budget row of `row`: `budgetAmount` as the row shows it (with or without rollover).
    static ui::TableViewCellPtr budgetCell(ui::TableView& table, const CategoryTreeList::Row& row, int index,
                                           double budgetAmount, double rolloverBalance);
    // The sums of budget plus rollover and of the available amounts.
    struct Totals {
        double budget = 0;
        double available = 0;
    };
    static Totals totalsOf(const std::vector<CategoryTreeList::Row>& rows);
    // The monthly screens' title view; its arrows call `step` with -1 (previous) and 1 (next).
    static std::shared_ptr<BudgetNavBarView> monthTitleView(const std::function<void(int)>& step);

    const std::shared_ptr<ui::Toolbar>& toolbar() const { return toolbar_; }
    const std::shared_ptr<ui::Label>& statsLabel1() const { return statsLabel1_; }
    const std::shared_ptr<ui::Label>& statsLabel2() const { return statsLabel2_; }

private:
    std::shared_ptr<ui::Toolbar> toolbar_;
    std::shared_ptr<ui::Label> statsLabel1_, statsLabel2_;
};
