/*
 * Supplies the expense chart's data for one cycle: a query sums the detail expenses per category,
 * and chartRows cuts the list down to what is drawn. The total is queried separately, so it does
 * not depend on which rows are drawn.
 */
#include "Classes/screens/home/ChartsViewController.h"

#include "Classes/screens/home/HomeFigures.h"
#include "Platform/foundation/Localize.h"

ChartsViewController::ChartsViewController() : MonthChartScreen(ui::Rect{5, 5, 30, 30}) {}

ChartsViewController::Rows ChartsViewController::chartRows(const std::vector<ChartPage::Row>& categories) {
    Rows out;
    double other = 0;
    for (const ChartPage::Row& category : categories) {
        // Before the cap, sums of zero or less are skipped; after it, every sum goes into other,
        // negative ones included. Thirty categories of 10 give 26 rows and an "Other" of 40, with
        // counted still 26.
        if (out.counted >= kMaxRows)
            other += category.value;
        else if (category.value > 0) {
            out.rows.push_back(category);
            ++out.counted;
        }
    }
    if (other > 0) out.rows.push_back({"Other", other});
    return out;
}

MonthChartScreen::Chart ChartsViewController::chartOf(const fnd::SqlFragment& start, const fnd::SqlFragment& end) {
    Chart chart;
    chart.total = HomeFigures::sum(
        fnd::sql("select sum(Expense.amount) from Expense WHERE isDetailEntry = 'Y' and date>=%@  and date <= %@",
                 start, end),
        "Couldn't get expense total");
    // The outer join also returns categories with no expenses in the cycle, with a sum of 0, which
    // chartRows drops.
    const std::string query = fnd::sql(
        "select c.key, c.name, sum(ifnull(e.amount, 0.0)) catExp from Category c LEFT OUTER JOIN (select "
        "catKey, amount from Expense WHERE isDetailEntry='Y' and date>=%@  and date <= %@) e ON c.key = "
        "catKey group by 1 ORDER BY c.seqNum;",
        start, end);
    Rows drawn = chartRows(queryRows(query, 1, 2));
    chart.rows = std::move(drawn.rows);
    chart.countedRows = drawn.counted;
    return chart;
}

std::string ChartsViewController::noDataText() const { return L("No Expense Data"); }
