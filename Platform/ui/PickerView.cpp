/*
 * Answers for the picker's columns by asking the data source and delegate each time, storing only
 * the selected row of each column. Stored rows are checked against the data when read, so a
 * selection may be set before the data arrives. Picking goes through selectRow and then tells the
 * delegate.
 */
#include "Platform/ui/PickerView.h"

#include <algorithm>

namespace ui {

void PickerView::setDataSource(PickerViewDataSource* d) {
    dataSource_ = d;
    changed();
}
void PickerView::setDelegate(PickerViewDelegate* d) {
    delegate_ = d;
    changed();
}

int PickerView::numberOfComponents() const {
    return dataSource_ ? dataSource_->numberOfComponentsInPickerView(const_cast<PickerView&>(*this)) : 0;
}

// A component out of range counts as having no rows, so the data source is never asked about it.
int PickerView::numberOfRowsInComponent(int component) const {
    if (!dataSource_ || component < 0 || component >= numberOfComponents()) return 0;
    return dataSource_->pickerViewNumberOfRowsInComponent(const_cast<PickerView&>(*this), component);
}

std::string PickerView::titleForRow(int row, int component) const {
    return delegate_ ? delegate_->pickerViewTitleForRow(const_cast<PickerView&>(*this), row, component) : std::string();
}

void PickerView::selectRow(int row, int component, bool) {
    if (component < 0) return;
    // Grows on demand: selecting in component 2 first makes three entries, the others at row 0.
    if (static_cast<int>(selected_.size()) <= component) selected_.resize(component + 1, 0);
    selected_[component] = std::max(0, row);
    changed();
}

int PickerView::selectedRowInComponent(int component) const {
    if (component < 0 || component >= static_cast<int>(selected_.size())) return 0;
    // A stored row 9 reads as 4 when there are five rows, and as 0 when there are none.
    return std::min(selected_[component], std::max(0, numberOfRowsInComponent(component) - 1));
}

void PickerView::reloadAllComponents() { changed(); }
void PickerView::reloadComponent(int) { changed(); }

// Unlike selectRow, this notifies the delegate, and it refuses rows that do not exist.
void PickerView::pick(int row, int component) {
    if (row < 0 || row >= numberOfRowsInComponent(component)) return;
    selectRow(row, component);
    if (delegate_) delegate_->pickerViewDidSelectRow(*this, row, component);
}

void PickerView::describe(fnd::Value& node) const {
    View::describe(node);
    fnd::ValueList components;
    for (int c = 0; c < numberOfComponents(); ++c) {
        fnd::ValueList rows;
        const int n = numberOfRowsInComponent(c);
        for (int r = 0; r < n; ++r) rows.push_back(titleForRow(r, c));
        fnd::Value comp;
        comp["rows"] = std::move(rows);
        comp["selected"] = selectedRowInComponent(c);
        if (delegate_) {
            const double w = delegate_->pickerViewWidthForComponent(const_cast<PickerView&>(*this), c);
            // A width of zero or less is left out of the node.
            if (w > 0) comp["width"] = w;
        }
        components.push_back(std::move(comp));
    }
    node["components"] = std::move(components);
}

}  // namespace ui
