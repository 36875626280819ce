#pragma once
// The expense screen: the expenses of one monthly cycle in sections by category (in the
// categories' display order, each by date) or by day (newest first), with the cycle's total in the
// title. Only detail rows are listed (plain expenses and the parts of divided or split ones), and
// only those whose category and subcategory exist; the total counts every detail row of the cycle.
// A row opens the expense form for it, the add button the form for a new expense.
#include <vector>

#include "Classes/ledger/core/Expense.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/entry/MonthlyListController.h"

class ExpenseViewController : public MonthlyListController, public ChildViewControllerDelegate {
public:
    // The sort order and open sections of every expense list in this run.
    static ListState& listState();
    // The statement that reads a cycle's listed rows, by category or by date.
    static std::string cycleQuery(const HomeViewCache::MonthlyCycle& cycle, bool byDate);

    const std::vector<std::vector<Expense>>& items() const { return items_; }
    double monthlyExp() const { return cycleTotal_; }

    void setUpItems(int month) override;
    void freeOldItems() { items_.clear(); }
    void addButtonPressed() override;
    void chartButtonPressed() override;
    void searchButtonPressed() override;

    void didReceiveMemoryWarning() override;
    void childControllerDone(ui::ViewController&, bool, const fnd::Value&, const fnd::Value&,
                             const fnd::Value&) override;

    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    void tableViewDidSelectRow(ui::TableView& t, ui::IndexPath ip) override { tableViewAccessoryButtonTapped(t, ip); }
    void tableViewAccessoryButtonTapped(ui::TableView&, ui::IndexPath ip) override;

protected:
    ListState& state() const override { return listState(); }
    std::string screenTitle() const override;
    std::string emptyCaption() const override;
    int sectionCount() const override { return static_cast<int>(items_.size()); }
    int entriesIn(int section) const override;
    std::string sectionCaption(int section) const override;
    double sectionTotal(int section) const override;

private:
    const Expense* expenseAt(ui::IndexPath ip) const;

    std::vector<std::vector<Expense>> items_;
};
