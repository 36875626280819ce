#pragma once
// The monthly register of one account: its rows of one calendar month, each with the balance after
// it, between the month's closing balance (first) and opening balance (last); newest first or oldest
// first, a choice kept for the whole run. The title view steps month by month; a row opens its entry
// and its check button reconciles it.
#include <memory>
#include <vector>

#include "Classes/screens/accounts/AccountRegisterController.h"
#include "Classes/screens/home/UpdatableScreen.h"
#include "Classes/screens/look/BudgetNavBarView.h"
#include "Platform/ui/SegmentedControl.h"

class TransactionViewController : public AccountRegisterController, public UpdatableScreen {
public:
    // The sort choice of every monthly register: 0 newest first, 1 oldest first.
    static int registerSortOrder();
    static void setRegisterSortOrder(int order);

    int displayMonth = 0;  // the month shown, as an offset from this month
    const std::shared_ptr<BudgetNavBarView>& titleView() const { return titleView_; }

    void setupItems();
    void updateView() override;
    void leftButtonPressed();
    void rightButtonPressed();
    void sortOrderChanged(ui::SegmentedControl& control);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

protected:
    const AccountTrans* itemAt(int displayedRow) const override;
    void colourByDate(TransCell& cell, const AccountTrans& row) override;
    void orphanDeleted() override { updateView(); }

private:
    std::shared_ptr<BudgetNavBarView> titleView_;
    std::shared_ptr<ui::SegmentedControl> sortOrder_;
};
