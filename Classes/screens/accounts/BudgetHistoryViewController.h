#pragma once
// The budget periods of one subcategory, newest first: the current period of its budget setting
// (without one, this calendar month when it holds spending), then every closed period, each with
// its budget plus the rollover carried into it, the spending within its own dates and what
// remained. A period opens the subcategory's detail expenses within its dates. Read again at every
// appearance.
#include <memory>
#include <vector>

#include "Classes/ledger/core/Category.h"
#include "Classes/ledger/core/SubCategory.h"
#include "Classes/screens/accounts/HistoryEntry.h"
#include "Classes/screens/entry/AccountNavBarView.h"
#include "Classes/screens/home/UpdatableScreen.h"
#include "Platform/ui/TableViewController.h"

class BudgetHistoryViewController : public ui::TableViewController, public UpdatableScreen {
public:
    BudgetHistoryViewController() : TableViewController(ui::TableViewStyle::Plain) {}

    Category category;
    SubCategory subCategory;

    const std::vector<HistoryEntry>& items() const { return items_; }
    void setupItems();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void updateView() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(items_.size()); }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override { return 45; }
    void tableViewDidSelectRow(ui::TableView& t, ui::IndexPath ip) override;

private:
    std::vector<HistoryEntry> items_;
    std::shared_ptr<AccountNavBarView> titleView_;
};
