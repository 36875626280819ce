#pragma once
// One choice from a list of texts, one row each. A tap on row n answers (self, NO, the context tag,
// n, null); the row stays selected and the list stays open until the opener closes it. There is no
// Cancel: leaving it answers nothing.
#include <string>
#include <vector>

#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/ui/TableViewController.h"

class SelectViewController : public ui::TableViewController {
public:
    SelectViewController() : TableViewController(ui::TableViewStyle::Plain) {}

    std::vector<std::string> items;
    std::string titleString;
    ChildViewControllerDelegate* delegate = nullptr;  // not retained
    fnd::Value delegateContext;

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override { return 35; }
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override;
};
