#pragma once
// The "Recurring Transfer" list: every recurring transfer of the ledger (of every device of a
// group), in key order, with its amount and schedule; a row opens the recurring transfer form on
// it, the add button a new one. The list reads its rows again when the form answers that it
// changed something, and closes the form on every answer.
#include <memory>
#include <vector>

#include "Classes/ledger/core/RecurringTransfer.h"
#include "Classes/screens/entry/ViewControllerObserver.h"
#include "Platform/ui/TableViewController.h"

class RecurringTransferViewController : public ui::TableViewController, public ViewControllerObserver {
public:
    RecurringTransferViewController() : ui::TableViewController(ui::TableViewStyle::Plain) {}

    const std::vector<RecurringTransfer>& items() const { return items_; }
    void setupItems();
    // The amount a row shows: in the to account's currency when the row's sides share it, else the
    // from side in its own currency.
    static std::string amountText(const RecurringTransfer& row);
    // The schedule line a row shows.
    static std::string scheduleText(const RecurringTransfer& row);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(items_.size()); }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override;
    void tableViewDidSelectRow(ui::TableView& t, ui::IndexPath ip) override;

    void viewController(ui::ViewController& controller, bool observerNeedsReload,
                        const fnd::Value& extraParam) override;

    void addRecurringTransfer();

private:
    void openForm(const RecurringTransfer* row);
    std::vector<RecurringTransfer> items_;
};
