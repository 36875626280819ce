#pragma once
// The help menu of the tablet home screen: the built-in overview slides and the four guides on
// the maker's web site, which open outside the app.
#include "Platform/ui/TableViewController.h"

class Help2VC : public ui::TableViewController {
public:
    Help2VC();

    void viewDidLoad() override;
    int numberOfSectionsInTableView(ui::TableView&) override { return 5; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 1; }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) override;
    void tableViewDidSelectRow(ui::TableView& table, ui::IndexPath ip) override;
};
