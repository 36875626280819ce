#pragma once
// The accounts screen: the active accounts grouped by type in sections that open and close, each row
// with the account's balances, each header with its type's total in the home currency, and the total
// of the accounts counted in the home totals in the title. An account whose currency has no known
// rate counts in no total: its row says so and a line under the title's total says what it leaves
// out. The toolbar reaches transfers, recurring transfers, file import, bank download, the account
// options and the reordering of the list.
#include <memory>
#include <vector>

#include "Classes/ledger/core/BVAccount.h"
#include "Classes/ledger/core/HomeTotal.h"
#include "Classes/screens/entry/AccountNavBarView.h"
#include "Classes/screens/entry/TotalNote.h"
#include "Classes/screens/home/UpdatableScreen.h"
#include "Platform/ui/PopoverController.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/Toolbar.h"
#include "Platform/ui/ViewController.h"

class AccountViewController2 : public ui::ViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public ui::PopoverControllerDelegate,
                               public UpdatableScreen {
public:
    // The home-currency total of the listed accounts counted in the home totals.
    static double total();
    static void resetForTesting();

    const std::vector<std::vector<std::shared_ptr<BVAccount>>>& items() const { return items_; }
    const std::shared_ptr<ui::TableView>& myTableView() const { return myTableView_; }
    const std::shared_ptr<AccountNavBarView>& titleView() const { return titleView_; }

    void setupItems();
    void updateView() override;
    void adjustDisplay();

    void addAccount();
    void transferButtonPressed();
    void recurTransferButtonPressed();
    void importButtonPressed();
    void dcButtonPressed();
    void settingsButtonPressed();
    void orderButtonPressed();
    void expandButtonPressed(int section);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation) override { adjustDisplay(); }
    void popoverControllerDidDismissPopover(ui::PopoverController&) override;

    int numberOfSectionsInTableView(ui::TableView&) override;
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override;
    double tableViewHeightForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& t, int section) override;
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override;
    bool tableViewCanMoveRow(ui::TableView&, ui::IndexPath) override { return true; }
    bool tableViewSupportsEditing(ui::TableView&) override { return true; }
    ui::EditingStyle tableViewEditingStyleForRow(ui::TableView&, ui::IndexPath) override {
        return ui::EditingStyle::None;
    }
    ui::IndexPath tableViewTargetIndexPathForMove(ui::TableView&, ui::IndexPath from, ui::IndexPath proposed) override;
    void tableViewMoveRow(ui::TableView&, ui::IndexPath from, ui::IndexPath to) override;

private:
    bool isExpanded(int section) const;
    HomeTotal sectionTotal(int section) const;
    void push(const std::shared_ptr<ui::ViewController>& screen);
    void showInPopover(const std::shared_ptr<ui::ViewController>& screen, const ui::BarButtonItem& from,
                       bool withDelegate);

    std::vector<std::vector<std::shared_ptr<BVAccount>>> items_;
    std::shared_ptr<ui::TableView> myTableView_;
    std::shared_ptr<AccountNavBarView> titleView_;
    std::shared_ptr<ui::Toolbar> toolbar_;
    std::shared_ptr<ui::BarButtonItem> transferBarButton_, settingsBarButton_, importBarButton_, editBarButton_;
    std::shared_ptr<ui::PopoverController> popoverController_;
    TotalNote totalNote_{*this, [this] { updateView(); }};
};
