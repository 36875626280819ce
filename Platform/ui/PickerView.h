#pragma once
// A picker of rows in one or more components (wheels); the data source gives the counts, the
// delegate the titles and hears the choices.
#include <vector>

#include "Platform/ui/View.h"

namespace ui {

class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView&) { return 1; }
    virtual int pickerViewNumberOfRowsInComponent(PickerView&, int component) = 0;
};

class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual std::string pickerViewTitleForRow(PickerView&, int /*row*/, int /*component*/) { return {}; }
    virtual void pickerViewDidSelectRow(PickerView&, int /*row*/, int /*component*/) {}
    virtual double pickerViewWidthForComponent(PickerView&, int /*component*/) { return 0; }
};

class PickerView : public View {
public:
    using View::View;
    ViewKind kind() const override { return ViewKind::Picker; }

    PickerViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(PickerViewDataSource* d);
    PickerViewDelegate* delegate() const { return delegate_; }
    void setDelegate(PickerViewDelegate* d);
    bool showsSelectionIndicator() const { return true; }
    void setShowsSelectionIndicator(bool) {}

    int numberOfComponents() const;
    int numberOfRowsInComponent(int component) const;
    std::string titleForRow(int row, int component) const;
    void selectRow(int row, int component, bool animated = false);
    int selectedRowInComponent(int component) const;
    void reloadAllComponents();
    void reloadComponent(int component);

    // Input: the user turned `component` to `row`.
    void pick(int row, int component);
    void describe(fnd::Value& node) const override;

private:
    PickerViewDataSource* dataSource_ = nullptr;
    PickerViewDelegate* delegate_ = nullptr;
    std::vector<int> selected_;
};

}  // namespace ui
