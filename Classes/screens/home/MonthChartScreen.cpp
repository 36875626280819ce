/*
 * Steps through monthly cycles and draws a chart for each. Every change of selectedMonth_ by a
 * button is followed by updateView, which turns the offset into two SQL date expressions, gets the
 * rows from the subclass's chartOf and loads the page.
 */
#include "Classes/screens/home/MonthChartScreen.h"

#include <algorithm>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/home/MonthlyCycle.h"
#include "Classes/screens/look/BudgetNavBarView.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/NavigationItem.h"

void MonthChartScreen::openAt(int month) {
    // An offset of 30 becomes 24 and one of -100 becomes -60.
    openingMonth_ = std::clamp(month, kEarliestMonth, kLatestMonth);
    selectedMonth_ = openingMonth_;
}

void MonthChartScreen::viewDidLoad() {
    ChartScreen::viewDidLoad();
    // The buttons change selectedMonth_ but not openingMonth_, so a view that loads again starts
    // from the opening month.
    selectedMonth_ = openingMonth_;
    titleView_ = std::make_shared<BudgetNavBarView>(ui::Rect{69, 0, 182, 44});
    titleView_->prevButton()->addTarget([this](ui::Control&) { leftButtonPressed(); });
    titleView_->nextButton()->addTarget([this](ui::Control&) { rightButtonPressed(); });
    navigationItem().setTitleView(titleView_);
}

void MonthChartScreen::viewWillAppear(bool) {
    updateView();
    BVAppSettings::setScreenMajor(0);
}

void MonthChartScreen::updateView() {
    if (!webView()) return;
    // Has to come before the labels, because it sets the total_ that label2 prints.
    showSelectedMonth();
    titleView_->label()->setText(Utilities::getMonthAsMMMYYYY(selectedMonth_));
    titleView_->label2()->setText(BVAppSettings::getPrintStringForAmount(total_));
}

void MonthChartScreen::showSelectedMonth() {
    // Read at each drawing, so a changed start day applies from the next one.
    const int startDay = BVAppSettings::getMonthlyCycleStart();
    const Chart chart =
        chartOf(MonthlyCycle::startSql(selectedMonth_, startDay), MonthlyCycle::endSql(selectedMonth_, startDay));
    total_ = chart.total;
    load(ChartPage::page(classChartMode(), chart.rows, chart.countedRows, chart.total, noDataText()));
}

void MonthChartScreen::leftButtonPressed() {
    if (selectedMonth_ <= kEarliestMonth) return;
    --selectedMonth_;
    updateView();
}

void MonthChartScreen::rightButtonPressed() {
    if (selectedMonth_ >= kLatestMonth) return;
    ++selectedMonth_;
    updateView();
}

// Columns are numbered as in the query's select list, from 0 as SQLite counts them.
std::vector<ChartPage::Row> MonthChartScreen::queryRows(const std::string& query, int nameColumn, int valueColumn) {
    std::vector<ChartPage::Row> rows;
    fnd::SqlStatement statement(Utilities::theDateBase(), query);
    while (statement.step()) rows.push_back({statement.columnText(nameColumn), statement.columnDouble(valueColumn)});
    if (!statement.ok() || statement.failed())
        fnd::logf("Error in select statement %@ [%@].\n", query, statement.errorText());
    return rows;
}
