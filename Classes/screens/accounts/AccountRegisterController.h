#pragma once
// What both account registers do with a tapped row: open the expense, income or transfer behind it,
// or offer to delete a row whose entry no longer exists; and the forecast button of their bar.
#include <memory>
#include <vector>

#include "Classes/ledger/core/AccountTrans.h"
#include "Classes/ledger/core/BVAccount.h"
#include "Classes/screens/accounts/AccountRegister.h"
#include "Classes/screens/accounts/TransCell.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/TableViewController.h"

class AccountRegisterController : public ui::TableViewController, public ui::AlertViewDelegate {
public:
    std::shared_ptr<BVAccount> account;  // set by the opener before the register is shown

    // The displayed row index offered for deletion, -1 once the question is answered.
    int deleteRecordIndex() const { return deleteRecordIndex_; }

    const std::vector<AccountTrans>& items() const { return items_; }

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(items_.size()); }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override;
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override;
    void alertViewClickedButtonAtIndex(ui::AlertView&, int index) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

protected:
    AccountRegisterController() : ui::TableViewController(ui::TableViewStyle::Plain) {}
    // The item shown at a displayed row, or nullptr.
    virtual const AccountTrans* itemAt(int displayedRow) const = 0;
    // The captions and check mark of a shown row; by default looked up afresh.
    virtual AccountRegister::Labels labelsAt(int displayedRow, const AccountTrans& row);
    // Colours a shown row by whether it lies in the future, the register's way.
    virtual void colourByDate(TransCell& cell, const AccountTrans& row) = 0;
    // After an orphan row has been deleted.
    virtual void orphanDeleted() = 0;
    // The bar's right button, which opens the account's balance forecast.
    void addForecastButton();
    void handleSelection(int displayedRow);
    void checkAndDeleteTranTableEntry(int displayedRow);

    std::vector<AccountTrans> items_;

private:
    void push(const char* screen);
    // Pushes `screen` on the register's stack; nothing when there is no screen or no stack.
    void push(const std::shared_ptr<ui::ViewController>& screen);
    // The expense form on the stored expense `key`.
    void openExpense(int key);
    // The transfer form on the stored transfer `key`.
    void openTransfer(int key);
    // The income form on the stored income `key`.
    void openIncome(int key);
    int deleteRecordIndex_ = -1;
};
