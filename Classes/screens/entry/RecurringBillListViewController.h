#pragma once
// The recurring bills, the next one to be generated first: the payee (or the account paid), the
// amount ("Varies" without a fixed one) and the schedule. A row opens the bill form on it, Add the
// bill form for a new recurring bill.
#include <vector>

#include "Classes/ledger/core/RecurringBill.h"
#include "Classes/screens/entry/RecurringListController.h"

class RecurringBillListViewController : public RecurringListController {
public:
    const std::vector<RecurringBill>& items() const { return items_; }
    void setupItems() override;

protected:
    std::string screenTitle() const override;
    const char* reuseIdentifier() const override { return "RecurringBillCell"; }
    int rowCount() const override { return static_cast<int>(items_.size()); }
    void fillRow(IncomeCell& cell, int row) const override;
    std::shared_ptr<ui::ViewController> formForRow(int row) override;
    std::shared_ptr<ui::ViewController> formForNewEntry() override;

private:
    std::vector<RecurringBill> items_;
};
