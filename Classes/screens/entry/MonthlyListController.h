#pragma once
// What the monthly lists of entries share: the entries of one monthly cycle (ListCycle) in
// sections that open and close, grouped "By Category" or "By Date", the cycle's caption and total
// in a title view with previous and next buttons, an add button, and a bottom toolbar with the
// recurring list, the sort order and the chart. A list derives from it, reads its sections in
// setUpItems and answers what its sections show; its class keeps the sort order and the open
// sections for the whole run (ListState), shared by every instance.
#include <memory>
#include <string>

#include "Classes/screens/entry/ExpandedSections.h"
#include "Classes/screens/home/UpdatableScreen.h"
#include "Classes/screens/look/BudgetNavBarView.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/Toolbar.h"
#include "Platform/ui/ViewController.h"

class MonthlyListController : public ui::ViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public UpdatableScreen {
public:
    // The per-class state of the run: the last sort order chosen (0 by category, 1 by date) and
    // the open sections.
    struct ListState {
        int sortOrder = 0;
        ExpandedSections expanded;
    };

    int displayMonth = 0;  // the cycle shown, as an offset from the current month

    // Reads cycle `month` into the sections and the total.
    virtual void setUpItems(int month) = 0;
    // setUpItems with displayMonth, the caption and total in the title, and the table reloaded.
    void updateView() override;
    void leftButtonPressed();
    void rightButtonPressed();
    void sortOrderChanged();
    void expandButtonPressed(int section);
    virtual void addButtonPressed() = 0;
    virtual void chartButtonPressed() = 0;
    // The toolbar's recurring button (the name the lists have always given it).
    virtual void searchButtonPressed() = 0;
    void adjustDisplay();

    int sortOrder() const { return state().sortOrder; }
    bool isExpanded(int section) const { return state().expanded.contains(section); }
    double cycleTotal() const { return cycleTotal_; }
    const std::shared_ptr<BudgetNavBarView>& titleView() const { return titleView_; }
    const std::shared_ptr<ui::TableView>& myTableView() const { return myTableView_; }
    const std::shared_ptr<ui::Toolbar>& toolbar() const { return toolbar_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override { adjustDisplay(); }
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    int numberOfSectionsInTableView(ui::TableView&) override;
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override;
    double tableViewHeightForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& t, int section) override;

protected:
    // The class's state for the run.
    virtual ListState& state() const = 0;
    // The screen's title while shown ("Expense"), and the caption of a cycle without entries.
    virtual std::string screenTitle() const = 0;
    virtual std::string emptyCaption() const = 0;
    // The read sections: how many, the entries of one, its caption and its total.
    virtual int sectionCount() const = 0;
    virtual int entriesIn(int section) const = 0;
    virtual std::string sectionCaption(int section) const = 0;
    virtual double sectionTotal(int section) const = 0;
    // Pushes `screen` on the list's navigation stack with the list's title cleared.
    void pushClearingTitle(const std::shared_ptr<ui::ViewController>& screen);
    // Pushes the chart screen of that catalogue name on the cycle the list shows.
    void pushChartOfShownCycle(const std::string& chartScreen);

    double cycleTotal_ = 0;

private:
    std::shared_ptr<BudgetNavBarView> titleView_;
    std::shared_ptr<ui::TableView> myTableView_;
    std::shared_ptr<ui::Toolbar> toolbar_;
    std::shared_ptr<ui::SegmentedControl> sortControl_;
};
