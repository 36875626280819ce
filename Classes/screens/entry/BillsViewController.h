#pragma once
// The bills screen: the bills due in one calendar month (from 60 months back to 24 ahead), shown in
// a month calendar whose days carry the rings of their bills, with the selected day's bills under
// the grid, or in a list of an "Unpaid" and a "Paid" section with their totals at the current
// exchange rates. From here a bill is added or opened in the bill form, and the recurring bills and
// the reminder options are opened. The view chosen, the slide direction and the open sections are
// kept for the whole run and shared by every instance.
#include <memory>
#include <vector>

#include "Classes/ledger/core/Bill.h"
#include "Classes/ledger/core/HomeTotal.h"
#include "Classes/screens/entry/BillCalendarViewDataSource.h"
#include "Classes/screens/entry/ExpandedSections.h"
#include "Classes/screens/entry/TotalNote.h"
#include "Classes/screens/entry/ZelView.h"
#include "Classes/screens/home/UpdatableScreen.h"
#include "Classes/screens/look/BudgetNavBarView.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/PopoverController.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/Toolbar.h"
#include "Platform/ui/ViewController.h"

class BillsViewController : public ui::ViewController,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public ZelViewDelegate,
                            public UpdatableScreen {
public:
    static constexpr int kEarliestMonth = -60;
    static constexpr int kLatestMonth = 24;

    // The state of the run, zero at start and never saved.
    struct State {
        HomeTotal billsPaidTotal;  // home-currency totals of the month loaded last
        HomeTotal billsUnpaidTotal;
        bool billsFirstLoad = false;  // the next load opens the sections that fit
        int billsViewChoice = 0;      // 0 calendar, 1 list
        bool billsSlideForward = false;
        ExpandedSections billsExpandedSections;
    };
    static State& state();

    BillsViewController();

    int displayMonth = 0;  // months from the current calendar month

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override { adjustDisplay(); }
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    void didReceiveMemoryWarning() override;

    // Another screen's refresh (the tablet's home screen, when its figures change): the month and
    // the day chosen on the calendar stay, with what the ledger holds now.
    void updateView() override;
    // Each appearance and month move: the month again, the calendar sliding to it and ending on day 1.
    void showMonth();
    void setUpItems(int month);
    void freeOldItems() { items_.clear(); }
    void adjustDisplay();

    void leftButtonPressed();
    void rightButtonPressed();
    void addButtonPressed();
    void recurButtonPressed();
    void settingsButtonPressed();
    void sortOrderChanged();
    void expandButtonPressed(int section);

    // The calendar's questions.
    void showPreviousMonth() override { leftButtonPressed(); }
    void showFollowingMonth() override { rightButtonPressed(); }
    void didSelectDate(ZelDate date) override;

    // The list.
    int numberOfSectionsInTableView(ui::TableView&) override;
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override;
    double tableViewHeightForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& t, int section) override;
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override { openBill(ip); }
    void tableViewAccessoryButtonTapped(ui::TableView&, ui::IndexPath ip) override { openBill(ip); }

    const std::vector<std::vector<Bill>>& items() const { return items_; }
    const std::shared_ptr<BudgetNavBarView>& titleView() const { return titleView_; }
    const std::shared_ptr<ui::TableView>& myTableView() const { return myTableView_; }
    const std::shared_ptr<ZelView>& zelView() const { return zelView_; }
    const std::shared_ptr<ui::Toolbar>& toolbar() const { return toolbar_; }
    const std::shared_ptr<ZelLogic>& logic() const { return logic_; }
    BillCalendarViewDataSource& billCalendarViewDataSource() { return billCalendarViewDataSource_; }
    ui::PopoverController* popoverController() const { return popoverController_.get(); }

private:
    // The month's bills, the title and both tables, as the ledger holds them now.
    void showLedger();
    void applyFirstLoadExpansion();
    bool isExpanded(int section) const { return state().billsExpandedSections.contains(section); }
    void openBill(ui::IndexPath ip);
    void push(const std::shared_ptr<ui::ViewController>& screen);

    std::vector<std::vector<Bill>> items_;
    std::shared_ptr<BudgetNavBarView> titleView_;
    std::shared_ptr<ui::TableView> myTableView_;
    std::shared_ptr<ui::Toolbar> toolbar_;
    std::shared_ptr<ui::SegmentedControl> sortOrder_;
    std::shared_ptr<ZelLogic> logic_;
    std::shared_ptr<ZelView> zelView_;
    BillCalendarViewDataSource billCalendarViewDataSource_;
    std::shared_ptr<ui::BarButtonItem> settingsBarButton_;
    std::shared_ptr<ui::PopoverController> popoverController_;
    TotalNote totalNote_{*this, [this] { updateView(); }};
};
