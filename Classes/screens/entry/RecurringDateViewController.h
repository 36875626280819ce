#pragma once
// The recurring date picker: a start date, an end date or "No end (indefinite)", and whether the
// entries are generated "On Due Date" or "Now". Every recurring form opens it through
// RecurringDateRequest. "Now" goes only with an end date: while there is none the control is held on
// "On Due Date", and turning in an end date proposes "Now". Opened by a form whose entries are
// already generated now, the choice is hidden and follows the end date alone.
//
// "Save" answers (self, NO, the context, the start, the end or null, "Now" as a boolean, null);
// "Cancel" (phones only) answers (self, NO, the context, null, null, null, null). It never closes
// itself.
#include <memory>
#include <optional>
#include <string>

#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/entry/RecurringDateRequest.h"
#include "Platform/ui/DatePicker.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/ViewController.h"

class RecurringDateViewController : public ui::ViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public RecurringDateInput {
public:
    // How far after the start the end wheel goes.
    static constexpr double kEndSpanSeconds = 63072000;  // 730 days

    // Set by the opener before the picker loads.
    ChildViewControllerDelegate2* delegate = nullptr;  // not retained
    std::string delegateContext;
    fnd::Date startDate;
    std::optional<fnd::Date> minimumStartDate;  // none: no earliest start
    std::optional<fnd::Date> endDate;           // none: no end
    bool generateNow = false;                   // the opener's flag, read only
    void takeRequest(const RecurringDateRequest& request) override;

    bool segControlNeedsDisabling() const { return segControlNeedsDisabling_; }
    int selectedRow() const { return selectedRow_; }
    const std::shared_ptr<ui::TableView>& myTableView() const { return myTableView_; }
    const std::shared_ptr<ui::DatePicker>& datePicker() const { return datePicker_; }
    const std::shared_ptr<ui::SegmentedControl>& segControl() const { return segControl_; }

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    void saveDate();
    void returnToPrevious();
    void changedDate();
    void segmentedContolTapped();

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 2; }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override { return 37; }
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override;

private:
    void reloadSelecting(int row);
    void holdOnDueDate();

    std::shared_ptr<ui::TableView> myTableView_;
    std::shared_ptr<ui::DatePicker> datePicker_;
    std::shared_ptr<ui::Label> segmentLabel_;
    std::shared_ptr<ui::SegmentedControl> segControl_;
    bool segControlNeedsDisabling_ = false;
    int selectedRow_ = 0;
};
