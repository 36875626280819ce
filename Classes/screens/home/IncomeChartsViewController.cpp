/*
 * Supplies the month chart with its income figures: one query gives the cycle's total, a second
 * the sum for each name, and both include the start and end dates.
 */
#include "Classes/screens/home/IncomeChartsViewController.h"

#include "Classes/screens/home/HomeFigures.h"
#include "Platform/foundation/Localize.h"

IncomeChartsViewController::IncomeChartsViewController() : MonthChartScreen(ui::Rect{5, 5, 30, 30}) {}

MonthChartScreen::Chart IncomeChartsViewController::chartOf(const fnd::SqlFragment& start,
                                                            const fnd::SqlFragment& end) {
    Chart chart;
    chart.total = HomeFigures::sum(
        fnd::sql("select sum(ifnull(amount, 0.0)) incTotal from Income WHERE date>=%@  and date <= %@;", start, end),
        "Couldn't get income total");
    const std::string query = fnd::sql(
        "select name, sum(ifnull(amount, 0.0)) incTotal from Income WHERE date>=%@  and date <= %@ group by 1 "
        "order by name;",
        start, end);
    // Names that sum to zero or less get no row but still count in the total query: sums of 500
    // and -20 give a total of 480 and one row of 500.
    for (ChartPage::Row& row : queryRows(query, 0, 1))
        if (row.value > 0) chart.rows.push_back(std::move(row));
    chart.countedRows = static_cast<int>(chart.rows.size());
    return chart;
}

std::string IncomeChartsViewController::noDataText() const { return L("No Income Data"); }
