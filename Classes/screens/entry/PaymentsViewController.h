#pragma once
// What has been paid to one payee, newest first, a page at a time (10 rows on phones, 15 on
// tablets), with the payee's name and "Payments" between "Newer" and "Older" in the title. A row
// opens its expense; "Edit" opens the payee form, and the screen closes itself once the payee is gone.
#include <memory>
#include <vector>

#include "Classes/ledger/core/Expense.h"
#include "Classes/ledger/core/Payee.h"
#include "Classes/screens/entry/TransNavBarView.h"
#include "Classes/screens/home/UpdatableScreen.h"
#include "Platform/ui/TableViewController.h"

class PaymentsViewController : public ui::TableViewController, public UpdatableScreen {
public:
    PaymentsViewController() : TableViewController(ui::TableViewStyle::Plain) {}

    Payee payee;  // set by the opener before the screen loads

    const std::vector<Expense>& items() const { return items_; }
    int pageIndex() const { return pageIndex_; }
    static int pageSize();
    const std::shared_ptr<TransNavBarView>& titleView() const { return titleView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    void setupItems();
    void updateView() override;
    void leftButtonPressed();
    void rightButtonPressed();
    void editButtonPressed();

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(items_.size()); }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override;
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override;

private:
    std::vector<Expense> items_;
    int pageIndex_ = 0;
    std::shared_ptr<TransNavBarView> titleView_;
};
