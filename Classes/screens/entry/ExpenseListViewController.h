#pragma once
// The detail rows of one selection, oldest first, with the total of the listed amounts in the
// title: the parts of one divided or split expense (expenseKey, its master's key), or else the
// expenses of one subcategory between two days, both included. Only rows whose category and
// subcategory exist are listed and counted. A row opens the expense form for it.
#include <memory>
#include <string>
#include <vector>

#include "Classes/ledger/core/Expense.h"
#include "Classes/screens/entry/AccountNavBarView.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/entry/ExpenseListRange.h"
#include "Classes/screens/home/UpdatableScreen.h"
#include "Platform/ui/TableViewController.h"

class ExpenseListViewController : public ui::TableViewController,
                                  public ChildViewControllerDelegate,
                                  public ExpenseListRange,
                                  public UpdatableScreen {
public:
    ExpenseListViewController() : TableViewController(ui::TableViewStyle::Plain) {}

    // Set by the opener before the screen loads.
    int expenseKey = 0;              // a master's key: its parts are listed
    int subCatKey = 0;               // with expenseKey 0: this subcategory's expenses from startDate to endDate
    std::string startDate, endDate;  // "yyyy-MM-dd"
    void showSubCategoryExpenses(int subCategory, const std::string& start, const std::string& end) override;

    const std::vector<Expense>& items() const { return items_; }
    double total() const { return total_; }
    const std::shared_ptr<AccountNavBarView>& titleView() const { return titleView_; }

    // Reads the rows and the total again and shows them.
    void updateView() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    void childControllerDone(ui::ViewController&, bool, const fnd::Value&, const fnd::Value&,
                             const fnd::Value&) override;

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(items_.size()); }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override;
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override;

private:
    std::vector<Expense> items_;
    double total_ = 0;
    std::shared_ptr<AccountNavBarView> titleView_;
};
