#pragma once
// The expenses of one monthly cycle by category, as a doughnut or a bar chart, stepping through the
// cycles; the monthly expense list's chart button opens it. Only detail expenses count, so a split
// expense counts once, through its parts. The first 26 categories with a positive sum in display
// order get a row of their own; the sums of every later category make up "Other".
#include <vector>

#include "Classes/screens/home/MonthChartScreen.h"

class ChartsViewController : public MonthChartScreen, public ChartModeOfClass<ChartsViewController> {
public:
    static constexpr int kMaxRows = 26;

    ChartsViewController();

    // The drawn rows of the categories' sums in display order: the first 26 positive ones, then
    // "Other" (the sum of every category after the 26th drawn one) when that is positive. Only the
    // own rows count toward the chart's height.
    struct Rows {
        std::vector<ChartPage::Row> rows;
        int counted = 0;
    };
    static Rows chartRows(const std::vector<ChartPage::Row>& categories);

protected:
    int& classChartMode() override { return mode(); }
    Chart chartOf(const fnd::SqlFragment& start, const fnd::SqlFragment& end) override;
    std::string noDataText() const override;
};
