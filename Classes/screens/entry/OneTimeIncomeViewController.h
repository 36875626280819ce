#pragma once
// The income screen: the income entries of one monthly cycle in sections by description (each by
// date) or by day (newest first, a day's entries in the order of their devices), with the cycle's
// total in the title. A row opens the income form for it, the add button the form for a new entry,
// the toolbar the recurring income and the income chart.
#include <vector>

#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/Income.h"
#include "Classes/screens/entry/MonthlyListController.h"
#include "Classes/screens/entry/ViewControllerObserver.h"

class OneTimeIncomeViewController : public MonthlyListController, public ViewControllerObserver {
public:
    // The sort order and open sections of every income list in this run.
    static ListState& listState();
    // The statement that reads a cycle's entries, by description or by date.
    static std::string cycleQuery(const HomeViewCache::MonthlyCycle& cycle, bool byDate);

    const std::vector<std::vector<Income>>& items() const { return items_; }

    void setUpItems(int month) override;
    void addButtonPressed() override;
    void chartButtonPressed() override;
    void searchButtonPressed() override;

    void viewController(ui::ViewController&, bool needsReload, const fnd::Value&) override;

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
    const Income* incomeAt(ui::IndexPath ip) const;
    void openForm(std::optional<Income> income);

    std::vector<std::vector<Income>> items_;
};
