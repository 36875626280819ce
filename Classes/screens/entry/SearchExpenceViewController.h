#pragma once
// The search screen: as the user types, every expense and every income entry that matches each
// typed word, expenses first, each newest first, with the net of the found entries (income less
// expenses) in the title. A word matches an expense whose notes or subcategory name contain it or
// whose amount equals it, and an income entry whose notes or name contain it or whose amount
// equals it; the words are bound as parameters and matched literally ("%" and "_" are no
// wildcards), letters without regard to ASCII case. A row opens the expense form or the income form.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/core/Expense.h"
#include "Classes/screens/entry/AccountNavBarView.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/home/UpdatableScreen.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/SearchBar.h"
#include "Platform/ui/TableViewController.h"

class SearchExpenceViewController : public ui::TableViewController,
                                    public ui::SearchBarDelegate,
                                    public ChildViewControllerDelegate,
                                    public UpdatableScreen {
public:
    SearchExpenceViewController() : TableViewController(ui::TableViewStyle::Plain) {}

    ChildViewControllerDelegate* delegate = nullptr;  // stored for the opener, not used

    // Found expenses, then found income entries carried in Expense records.
    const std::vector<Expense>& searchResults() const { return searchResults_; }
    int expenseCount() const { return expenseCount_; }
    double netTotal() const { return netTotal_; }
    const std::optional<std::string>& savedSearchText() const { return savedSearchText_; }
    const std::shared_ptr<AccountNavBarView>& titleView() const { return titleView_; }
    const std::shared_ptr<ui::SearchBar>& searchBar() const { return searchBar_; }

    // Runs the search for the saved text and shows the result.
    void updateView() override;

    // The words of a search text, split at whitespace (runs of it give no empty word), and the
    // statements that find the expenses and the income entries matching every one of them.
    static std::vector<std::string> wordsOf(const std::string& text);
    static std::string expenseQuery(const std::vector<std::string>& words);
    static std::string incomeQuery(const std::vector<std::string>& words);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    void searchBarTextDidChange(ui::SearchBar&, const std::string& text) override;
    void searchBarSearchButtonClicked(ui::SearchBar& bar) override;
    void childControllerDone(ui::ViewController&, bool parentNeedsReload, const fnd::Value&, const fnd::Value&,
                             const fnd::Value&) override;

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(searchResults_.size()); }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override;
    void tableViewDidSelectRow(ui::TableView& t, ui::IndexPath ip) override { tableViewAccessoryButtonTapped(t, ip); }
    void tableViewAccessoryButtonTapped(ui::TableView&, ui::IndexPath ip) override;

private:
    void searchExpenses(const std::vector<std::string>& words);
    void searchIncome(const std::vector<std::string>& words);

    std::vector<Expense> searchResults_;
    int expenseCount_ = 0;
    double netTotal_ = 0;
    std::optional<std::string> savedSearchText_;
    std::shared_ptr<AccountNavBarView> titleView_;
    std::shared_ptr<ui::SearchBar> searchBar_;
    std::shared_ptr<ui::ViewController> eavc_;  // the expense form last opened from here
};
