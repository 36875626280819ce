#pragma once
// The figures of one account, over all its transactions and over the reconciled ones: the opening
// balance as of its balance date, funds in, funds out and the current balance. Its buttons open the
// two registers, a new expense or income for the account, the account form and an explanation of
// reconciling. It leaves by itself when its account is gone.
#include <memory>

#include "Classes/ledger/core/BVAccount.h"
#include "Classes/screens/entry/AccountNavBarView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/ViewController.h"

class AccountInfoViewController : public ui::ViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
public:
    AccountInfoViewController();

    std::shared_ptr<BVAccount> account;  // set by the opener before the screen is shown

    const std::shared_ptr<ui::TableView>& myTableView() const { return myTableView_; }
    const std::shared_ptr<AccountNavBarView>& titleView() const { return titleView_; }

    void editButtonPressed();
    void viewTransactionsButtonPressed();
    void viewTransactionsButtonPressed2();
    void addExpenseButtonPressed();
    void addIncomeButtonPressed();
    void infoButtonPressed();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 1; }
    std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView&, int section) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override { return 104; }
    std::optional<ui::IndexPath> tableViewWillSelectRow(ui::TableView&, ui::IndexPath) override { return std::nullopt; }

private:
    void push(const std::shared_ptr<ui::ViewController>& screen);

    std::shared_ptr<AccountNavBarView> titleView_;
    std::shared_ptr<ui::TableView> myTableView_;
    std::shared_ptr<ui::Button> viewTransactionsButton_, viewTransactionsButton2_, addExpenseButton_, addIncomeButton_,
        infoButton_;
};
