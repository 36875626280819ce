#pragma once
// The budget options: which view the budget screen opens in, "Current Cycle" or "Monthly"
// (Settings.showMonthlyBudgetView). A change is stored at once and takes effect the next time the
// budget screen is opened from the home screen, as the alert that follows says.
#include <memory>

#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/TableViewController.h"

class BudgetOptions : public ui::TableViewController {
public:
    BudgetOptions() : TableViewController(ui::TableViewStyle::Plain) {}

    void viewDidLoad() override;
    void budgetViewSegmentedControlTapped();

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 1; }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override { return 75; }

    const std::shared_ptr<ui::SegmentedControl>& budgetViewSegmentedControl() const { return control_; }

private:
    std::shared_ptr<ui::SegmentedControl> control_;
};
