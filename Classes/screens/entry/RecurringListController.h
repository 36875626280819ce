#pragma once
// What the lists of recurring entries share: one section of IncomeCell rows read anew every time
// the list comes into view, the Add button, and a row or its disclosure opening the entry's form
// with the list's title cleared until it comes back. A list derives from it, reads its rows in
// setupItems and says what a row shows and which form it opens.
#include <memory>
#include <string>

#include "Classes/screens/entry/IncomeCell.h"
#include "Classes/screens/home/UpdatableScreen.h"
#include "Platform/ui/TableViewController.h"

class RecurringListController : public ui::TableViewController, public UpdatableScreen {
public:
    RecurringListController() : TableViewController(ui::TableViewStyle::Plain) {}

    // Reads every entry of the list's table, the next one to be generated first.
    virtual void setupItems() = 0;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void updateView() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return rowCount(); }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override;
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override { openRow(ip.row); }
    void tableViewAccessoryButtonTapped(ui::TableView&, ui::IndexPath ip) override { openRow(ip.row); }

protected:
    virtual std::string screenTitle() const = 0;
    virtual const char* reuseIdentifier() const = 0;
    virtual double phoneRowHeight() const { return 40; }
    virtual int rowCount() const = 0;
    virtual void fillRow(IncomeCell& cell, int row) const = 0;
    // The form for a row, or for a new entry.
    virtual std::shared_ptr<ui::ViewController> formForRow(int row) = 0;
    virtual std::shared_ptr<ui::ViewController> formForNewEntry() = 0;
    // Pushes a form with the list's title cleared.
    void pushForm(const std::shared_ptr<ui::ViewController>& form);

private:
    void openRow(int row);
};
