#pragma once
// "Account Options": whether future-dated transactions count in the account balances and show in the
// paged register, and which accounts are active. Each switch writes at once (not replicated) and
// clears every cached balance.
#include <memory>
#include <vector>

#include "Classes/ledger/core/BVAccount.h"
#include "Platform/ui/Switch.h"
#include "Platform/ui/TableViewController.h"

class AccountOptions : public ui::TableViewController {
public:
    AccountOptions() : ui::TableViewController(ui::TableViewStyle::Grouped) {}

    const std::vector<BVAccount>& items() const { return items_; }
    void onOffSwitchPressed(ui::Switch& control);

    void viewDidLoad() override;
    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView&, int section) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;

private:
    std::vector<BVAccount> items_;
};
