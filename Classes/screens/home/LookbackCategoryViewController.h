#pragma once
// The look-back by category: every category of the look-back's range with its budget and expenses
// in the range, or (with `categoryKey` set) the subcategories of one category. A category row
// opens its subcategories; a subcategory row opens the expense list of that subcategory for the
// range; the chart button shows the rows as a doughnut or a bar chart. It only reads the ledger.
#include <memory>
#include <string>
#include <vector>

#include "Classes/ledger/core/Category.h"
#include "Classes/screens/home/UpdatableScreen.h"
#include "Platform/ui/TableViewController.h"

class LookbackCategoryViewController : public ui::TableViewController, public UpdatableScreen {
public:
    LookbackCategoryViewController();

    // The range as the look-back shows it (the locale's medium date style), and 0 for the categories
    // or the key of the category whose subcategories are listed. Set before the screen is shown.
    std::string startDate, endDate;
    int categoryKey = 0;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Refills the rows from the ledger, in display order.
    void setupItems();
    void updateView() override;
    void chartButtonPressed();

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override { return 45; }
    void tableViewDidSelectRow(ui::TableView& table, ui::IndexPath ip) override;

    // The rows (each with its expenses as curMonthExp and its budget as budgetAmount); the chart
    // screen is handed this same list.
    const std::shared_ptr<std::vector<Category>>& items() const { return items_; }

private:
    std::string rangeCaption() const;
    void push(std::shared_ptr<ui::ViewController> screen);
    std::shared_ptr<ui::ViewController> expenseListFor(int subCatKey) const;

    std::shared_ptr<std::vector<Category>> items_ = std::make_shared<std::vector<Category>>();
};
