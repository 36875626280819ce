#pragma once
// The recurring expenses, the next one to be generated first: category and subcategory, amount and
// schedule. One whose category or subcategory no longer exists stays listed, its names blank and
// its row marked, so that it can still be opened and ended. A row opens the recurring expense form
// on it, Add the form for a new one.
#include <vector>

#include "Classes/ledger/core/RecurringExpense.h"
#include "Classes/screens/entry/RecurringListController.h"

class RecurringExpenseListViewController : public RecurringListController {
public:
    const std::vector<RecurringExpense>& items() const { return items_; }
    void setupItems() override;

protected:
    std::string screenTitle() const override;
    const char* reuseIdentifier() const override { return "RecurringExpenseCell"; }
    double phoneRowHeight() const override { return 43; }
    int rowCount() const override { return static_cast<int>(items_.size()); }
    void fillRow(IncomeCell& cell, int row) const override;
    std::shared_ptr<ui::ViewController> formForRow(int row) override;
    std::shared_ptr<ui::ViewController> formForNewEntry() override;

private:
    std::vector<RecurringExpense> items_;
    std::vector<bool> orphaned_;  // the row's category or subcategory is gone
};
