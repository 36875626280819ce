#pragma once
// "Select Account": the accounts an institution listed for one login, one section each (the
// account number with its description); a tap answers the opener with the section's index and the
// list.
#include <string>
#include <vector>

#include "Classes/ledger/exchange/FIAccount.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/ui/TableViewController.h"

class AccountSelectVC : public ui::TableViewController {
public:
    AccountSelectVC();

    std::vector<FIAccount> items;
    std::string titleString;
    ChildViewControllerDelegate* delegate = nullptr;  // not retained
    fnd::Value delegateContext;

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    int numberOfSectionsInTableView(ui::TableView&) override;
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 1; }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override;
};
