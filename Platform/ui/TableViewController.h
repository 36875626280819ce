#pragma once
// A screen whose view is a table, acting as its data source and delegate.
#include "Platform/ui/TableView.h"
#include "Platform/ui/ViewController.h"

namespace ui {

class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    explicit TableViewController(TableViewStyle style = TableViewStyle::Plain, std::string layoutName = {})
        : ViewController(std::move(layoutName)), style_(style) {}

    std::shared_ptr<TableView> tableView();
    void setTableView(std::shared_ptr<TableView> t);
    TableViewStyle tableViewStyle() const { return style_; }
    bool clearsSelectionOnViewWillAppear() const { return clearsSelection_; }
    void setClearsSelectionOnViewWillAppear(bool on) { clearsSelection_ = on; }

    void loadView() override;
    // Clears the selection (when asked to); subclasses that override it call it too.
    void viewWillAppear(bool animated) override;
    void setEditing(bool editing, bool animated) override;

    int tableViewNumberOfRowsInSection(TableView&, int) override { return 0; }
    TableViewCellPtr tableViewCellForRow(TableView&, IndexPath) override { return std::make_shared<TableViewCell>(); }

private:
    TableViewStyle style_;
    std::shared_ptr<TableView> table_;
    bool clearsSelection_ = true;
};

}  // namespace ui
