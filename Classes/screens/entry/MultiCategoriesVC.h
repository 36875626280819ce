#pragma once
// The split of one expense over several categories: the entries made so far with their amounts, the
// total in the title view, and a last row in which the user picks a category and subcategory (the
// category picker) and an amount (the amount pad); an entry joins the list as soon as both are given
// (keys found by name, an amount that is not 0), up to the most lines a split may have: past them the
// screen says so. Entries are deleted with the delete control. "Save"
// answers (self, YES, the context tag, the whole list, null) with no check; the screen never closes
// itself. Sitting in a popover on tablets, it pushes its pickers on its own stack on every device.
//
// Entries may be in different currencies. The total is then the sum of their home-currency amounts,
// in the home currency; entries in one currency add up in that currency.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/core/CategorySplit.h"
#include "Classes/screens/entry/AccountNavBarView.h"
#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/entry/CategoryViewController.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TableViewController.h"
#include "Platform/ui/TextField.h"

class MultiCategoriesVC : public ui::TableViewController,
                          public CategorySelectControllerDelegate,
                          public AmountInputControllerDelegate {
public:
    MultiCategoriesVC();

    std::vector<CategorySplit> items;                 // the opener's entries so far
    ChildViewControllerDelegate* delegate = nullptr;  // not retained
    fnd::Value delegateContext;

    // The entries as the answer carries them (a list of dictionaries of the eight fields), and back.
    static fnd::Value valueFromItems(const std::vector<CategorySplit>& items);
    static std::vector<CategorySplit> itemsFromValue(const fnd::Value& value);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    void saveItems();
    void selectCategory();
    void enterAmount();
    const CategorySplit& newSplit() const { return newSplit_; }
    std::string totalText() const;

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath ip) override;
    bool tableViewSupportsEditing(ui::TableView&) override { return true; }
    ui::EditingStyle tableViewEditingStyleForRow(ui::TableView&, ui::IndexPath ip) override;
    void tableViewCommitEditingStyle(ui::TableView& t, ui::EditingStyle style, ui::IndexPath ip) override;

    void categorySelectControllerSelectedCategory(const std::string& category, const std::string& subCategory,
                                                  int categoryKey, int subCategoryKey) override;
    void aiControllerDone(AmountInputController& controller, const std::string& currency,
                          const std::string& currencyAmount, const std::string& nativeAmount) override;

private:
    void makeEntryControls();
    void placeAmountControls(double extra);
    void lookUpKeys();
    void addEntry();
    // Whether the split has as many entries as it may; the person is told so.
    bool saysTheSplitIsFull();
    void resetNewSplit(std::string currency);
    void showTotal();
    void closePicker();

    CategorySplit newSplit_;
    std::string homeCurrency_;
    std::shared_ptr<ui::TextField> catTextField_, subCatTextField_, currencyAmountTextField_;
    std::shared_ptr<ui::Label> currencyLabel_, nativeAmountLabel_;
    std::shared_ptr<ui::Button> catSelectButton_, amountSelectButton_;
    std::shared_ptr<AccountNavBarView> titleView_;
};
