#pragma once
// "Quick Summary": the income and expense totals of today, of the Monday-to-Sunday week, of the
// calendar month and of the calendar year, read from the ledger each time a row is drawn.
#include <string>

#include "Classes/screens/home/UpdatableScreen.h"
#include "Platform/ui/TableViewController.h"

class SummaryViewController : public ui::TableViewController, public UpdatableScreen {
public:
    SummaryViewController();

    void viewDidLoad() override;
    void updateView() override;

    // The header of a section: 0 the day, 1 the week, 2 the month, 3 the year.
    static std::string headerText(int section);
    struct Totals {
        double income = 0, expenses = 0;
    };
    static Totals totals(int section);

    int numberOfSectionsInTableView(ui::TableView&) override { return 4; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 1; }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView&, int section) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override { return 55; }
    double tableViewHeightForHeaderInSection(ui::TableView&, int) override { return 40; }
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& table, int section) override;
    std::optional<ui::IndexPath> tableViewWillSelectRow(ui::TableView&, ui::IndexPath) override { return std::nullopt; }
};
