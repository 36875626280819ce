#pragma once
// The recurring incomes, the next one to be generated first, whichever device created them: the
// description, the amount and the schedule. A row opens the recurring income form on it, Add the
// form for a new one; the form reports back through ViewControllerObserver and the list closes it.
#include <vector>

#include "Classes/ledger/core/RecurringIncome.h"
#include "Classes/screens/entry/RecurringListController.h"
#include "Classes/screens/entry/ViewControllerObserver.h"

class RecurringIncomeViewController : public RecurringListController, public ViewControllerObserver {
public:
    const std::vector<RecurringIncome>& items() const { return items_; }
    void setupItems() override;
    void viewWillAppear(bool animated) override;
    void viewController(ui::ViewController&, bool needsReload, const fnd::Value&) override;

protected:
    std::string screenTitle() const override;
    const char* reuseIdentifier() const override { return "RecurringIncomeCell"; }
    int rowCount() const override { return static_cast<int>(items_.size()); }
    void fillRow(IncomeCell& cell, int row) const override;
    std::shared_ptr<ui::ViewController> formForRow(int row) override;
    std::shared_ptr<ui::ViewController> formForNewEntry() override;

private:
    std::shared_ptr<ui::ViewController> form(const RecurringIncome* recurringIncome);
    std::vector<RecurringIncome> items_;
};
