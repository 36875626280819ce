#pragma once
// A chart screen of one monthly cycle with previous and next buttons in its title view: the cycle
// named after month `selectedMonth` (an offset from the current calendar month, from -60 to +24),
// with the cycle's caption and total in the title. A cycle starting after the 15th is named after
// the month that follows its start. It opens on the current month's cycle, or on the one a list
// that opens it shows (openAt).
#include <memory>
#include <vector>

#include "Classes/screens/home/ChartScreen.h"
#include "Classes/screens/home/UpdatableScreen.h"
#include "Platform/foundation/Sql.h"

class BudgetNavBarView;

class MonthChartScreen : public ChartScreen, public UpdatableScreen {
public:
    static constexpr int kEarliestMonth = -60;
    static constexpr int kLatestMonth = 24;

    // The cycle to show when the view loads, within the limits: the list's that opens the chart.
    void openAt(int month);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Builds the page of the shown cycle and writes its caption and total into the title view.
    void updateView() override;
    void showSelectedMonth();
    // Previous and next: one cycle back or on, within the limits; at a limit nothing happens.
    void leftButtonPressed();
    void rightButtonPressed();

    int selectedMonth() const { return selectedMonth_; }
    const std::shared_ptr<BudgetNavBarView>& titleView() const { return titleView_; }

protected:
    using ChartScreen::ChartScreen;

    struct Chart {
        std::vector<ChartPage::Row> rows;
        int countedRows = 0;
        double total = 0;
    };
    // The rows of the cycle between the two date expressions.
    virtual Chart chartOf(const fnd::SqlFragment& start, const fnd::SqlFragment& end) = 0;
    virtual std::string noDataText() const = 0;
    // Name and value of every row of `query`; a failed query is logged and gives the rows read so far.
    static std::vector<ChartPage::Row> queryRows(const std::string& query, int nameColumn, int valueColumn);

private:
    void rebuild() override { updateView(); }

    std::shared_ptr<BudgetNavBarView> titleView_;
    int openingMonth_ = 0;
    int selectedMonth_ = 0;
    double total_ = 0;
};
