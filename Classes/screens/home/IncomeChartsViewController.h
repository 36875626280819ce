#pragma once
// The income of one monthly cycle grouped by income name, as a doughnut or a bar chart, stepping
// through the cycles; the monthly income list's chart button opens it. Every name whose sum is
// positive gets a row, in the order of the names.
#include "Classes/screens/home/MonthChartScreen.h"

class IncomeChartsViewController : public MonthChartScreen, public ChartModeOfClass<IncomeChartsViewController> {
public:
    IncomeChartsViewController();

protected:
    int& classChartMode() override { return mode(); }
    Chart chartOf(const fnd::SqlFragment& start, const fnd::SqlFragment& end) override;
    std::string noDataText() const override;
};
