#pragma once
// The account picker: the active accounts with their current balances, by type and then by their
// order, and (unless it picks a side of a transfer) a last row for no account and an Add button that
// opens the account editor. Choosing answers (self, YES, the context tag, the account's key and
// name), the no-account row (self, YES, the tag, 0, ""). The list is read again each time the picker
// appears, so an account added through its Add button is there on the way back.
//
// Every opener sets selectOnly YES; without it a tap on an account answers nothing, as no screen
// opens the class as a list of accounts of its own.
#include <memory>
#include <vector>

#include "Classes/ledger/core/BVAccount.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/home/UpdatableScreen.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/ViewController.h"

class AccountViewController : public ui::ViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public UpdatableScreen {
public:
    bool selectOnly = false;
    bool forTransfer = false;  // no no-account row and no Add button
    bool showSettingsButton = false;
    ChildViewControllerDelegate* delegate = nullptr;  // not retained
    fnd::Value delegateContext;

    // The active accounts shown, read again by setupItems.
    const std::vector<BVAccount>& items() const { return items_; }
    void setupItems();
    void updateView() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation) override;
    const std::shared_ptr<ui::TableView>& myTableView() const { return myTableView_; }

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override;
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override;

private:
    bool hasNoAccountRow() const { return selectOnly && !forTransfer; }
    void addAccount();
    void layoutTable();

    std::vector<BVAccount> items_;
    std::shared_ptr<ui::TableView> myTableView_;
};
