/*
 * Gives a screen its table, either from a named layout or newly made, and connects itself as data
 * source and delegate. Asking for tableView() first brings the view into being, which fills
 * table_.
 */
#include "Platform/ui/TableViewController.h"

namespace ui {

std::shared_ptr<TableView> TableViewController::tableView() {
    if (!table_) view();
    return table_;
}

void TableViewController::setTableView(std::shared_ptr<TableView> t) {
    table_ = std::move(t);
    if (table_) {
        table_->setDataSource(this);
        table_->setDelegate(this);
    }
}

void TableViewController::loadView() {
    if (!layoutName().empty()) {
        ViewController::loadView();
        // A table set while the layout loaded is kept; otherwise the root view serves if it is a
        // table. Failing both, a new table replaces the view.
        if (!table_) {
            if (auto t = std::dynamic_pointer_cast<TableView>(view())) setTableView(t);
        }
        if (table_) return;
    }
    auto t = std::make_shared<TableView>(contentFrame(), style_);
    setTableView(t);
    setView(t);
}

void TableViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (!table_) return;
    if (clearsSelection_) {
        if (auto sel = table_->indexPathForSelectedRow()) table_->deselectRow(*sel, animated);
    }
}

void TableViewController::setEditing(bool editing, bool animated) {
    ViewController::setEditing(editing, animated);
    if (table_) table_->setEditing(editing, animated);
}

}  // namespace ui
