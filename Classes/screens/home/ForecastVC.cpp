/*
 * Turns the ledger and today's date into a list of monthly cycles and shows them as one chart row
 * above a row per cycle. setup() builds items_ first, then forecastRecords_, and then has the
 * records totalled into the items; the table callbacks only read those two vectors. The chart page
 * is loaded when its row is about to be displayed, so a changed forecast reaches it through the
 * reloadData() in updateView(). The web view starts hidden and is revealed once a page has
 * finished loading.
 */
#include "Classes/screens/home/ForecastVC.h"

#include <algorithm>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/home/ChartPage.h"
#include "Classes/screens/home/ForecastCell.h"
#include "Classes/screens/home/ForecastPeriodVC.h"
#include "Classes/screens/home/ForecastProjection.h"
#include "Classes/screens/home/HtmlTemplate.h"
#include "Classes/screens/home/SideMenuControls.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/HtmlEscape.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

namespace {

// Takes the larger dimension, so the comparisons with 667, 736 and 812 hold whichever way round
// the size is reported.
double longerScreenSide() {
    const ui::Size s = ui::Device::screenSize();
    return std::max(s.width, s.height);
}

// The chart's frame in its row, 150 points high; phones stay upright, so their width is the screen's.
ui::Rect chartFrame() {
    const double side = longerScreenSide();
    const double width = ui::Device::screenSize().width;
    // For a width of 375 this gives x = 0 / 2 - 3 = -3 and a frame 385 wide. The halving is done
    // on whole points, so an odd difference loses its half.
    if (!ui::Device::isTablet() && side == 812)
        return {static_cast<double>((375 - static_cast<int>(width)) / 2 - 3), 0, width + 10, 150};
    // Only these two phone sizes use the full screen width; the remaining screens, tablets
    // included, get 320 points.
    const bool wide = !ui::Device::isTablet() && (side == 667 || side == 736);
    return {-3, 0, wide ? width : 320, 150};
}

// Tests the same long sides as the wide case of chartFrame(), so a change to the sizes there has
// to be matched here.
const char* chartMargin() {
    if (ui::Device::isTablet()) return "10";
    const double side = longerScreenSide();
    return side == 667 ? "27" : side == 736 ? "47" : "10";
}

}  // namespace

ForecastVC::ForecastVC() : TableViewController(ui::TableViewStyle::Plain) {}

ForecastVC::~ForecastVC() {
    // The web view is shared with the cell that shows it and can outlive this controller, so its
    // pointer back to this object is cleared.
    if (webView_) webView_->setDelegate(nullptr);
}

void ForecastVC::viewDidLoad() {
    TableViewController::viewDidLoad();
    ScreenLook::tintNavigationBar(*this);
    setup();
    SideMenuControls::install(*this);
}

void ForecastVC::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    // Set on each appearance because tableViewDidSelectRow() blanks the title before it pushes a
    // cycle's entries.
    setTitle(L("Forecast"));
}

void ForecastVC::updateView() {
    // The data is rebuilt before the reload, since the row count and the cells are read from
    // items_.
    setup();
    tableView()->reloadData();
}

bool ForecastVC::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

int ForecastVC::forecastCycles() {
    return ForecastProjection::cycleCount(
        Utilities::getSingleValueFromSql("SELECT future2 FROM Settings;", "Couldn't get future2"),
        Utilities::getForecastPeriods());
}

bool ForecastVC::rollingBalance() {
    // Only the exact text "Y" turns the rolling balance on; an empty or different value counts as
    // off.
    return Utilities::getSingleValueFromSql("SELECT future4 from Settings;", "Couldn't get future4") == "Y";
}

void ForecastVC::setup() {
    // Emptied first because setup() runs again on each refresh. If today's date can't be had, the
    // lists stay empty and the table shows just the chart row.
    items_.clear();
    forecastRecords_.clear();
    const auto today = LedgerDate::today();
    if (!today) return;
    const auto cycles = ForecastProjection::cycles(*today, BVAppSettings::getMonthlyCycleStart(), forecastCycles());
    for (const ForecastProjection::Cycle& cycle : cycles) {
        ForecastSummary summary;
        summary.month = Utilities::getMonthAsMMMYYYY(cycle.captionMonth);
        summary.month2 = Utilities::getMonthAsMMMYY(cycle.captionMonth);
        // A date that can't be converted becomes a default one instead of dropping the cycle, so
        // items_ keeps one entry per cycle in the same order.
        summary.startDate = Utilities::getNSDateFromSQLiteDate(cycle.start.text()).value_or(fnd::Date{});
        summary.endDate = Utilities::getNSDateFromSQLiteDate(cycle.end.text()).value_or(fnd::Date{});
        items_.push_back(summary);
    }
    // The next steps depend on each other: incomeAndExpenses() is given leftOut to fill, total()
    // needs both items and records, and the header note is made last from leftOut.
    HomeTotal leftOut;
    forecastRecords_ = ForecastProjection::incomeAndExpenses(*today, cycles, &leftOut);
    ForecastSummary::total(items_, forecastRecords_, rollingBalance());
    tableView()->setTableHeaderView(leftOutNote_.make(tableView()->bounds().width, leftOut));
}

// ---- The chart ----

std::string ForecastVC::chartPage(const std::vector<ForecastSummary>& cycles) {
    auto page = HtmlTemplate::read("Forecast_line");
    if (!page) return {};
    // Each cycle adds one object and a comma, in the order of items_. The caption is escaped as
    // script text because it stands between double quotes.
    std::string rows;
    for (const ForecastSummary& cycle : cycles)
        rows += fnd::format("{ month: \"%@\", expense: %@, income: %@ },", fnd::HtmlEscape::scriptString(cycle.month2),
                            ChartPage::number(cycle.expenses), ChartPage::number(cycle.income));
    HtmlTemplate::replace(*page, "TREND_GRAPH_CHART_DATA", rows);
    HtmlTemplate::replace(*page, "ANI_CHART_MARGIN", chartMargin());
    return *page;
}

void ForecastVC::showChartInWebView(ui::WebView& webView) {
    webView.loadHTMLString(chartPage(items_), HtmlTemplate::baseURL());
}

void ForecastVC::webViewDidFinishLoad(ui::WebView& webView) {
    // Ends the waiting state that chartCell() set up with its hidden web view and loading
    // indicator.
    webView.setHidden(false);
    Utilities::hideLoadingIndicators();
}

// ---- The table ----

ui::TableViewCellPtr ForecastVC::chartCell(ui::TableView& table) {
    // A reused chart cell already contains its web view, so it goes back as it is; its page is
    // loaded later, in tableViewWillDisplayCell().
    if (auto cell = table.dequeueReusableCell("GraphCell")) return cell;
    auto cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "GraphCell");
    cell->setSelectionStyle(ui::SelectionStyle::None);
    // When a second chart cell is built, the former web view may still be held by the older one.
    // Detaching it keeps a late load there from calling back here.
    if (webView_) webView_->setDelegate(nullptr);
    webView_ = std::make_shared<ui::WebView>(chartFrame());
    webView_->setOutletName("forecastChart");
    webView_->setDelegate(this);
    webView_->setHidden(true);
    cell->contentView()->addSubview(webView_);
    Utilities::showLoadingIndicatorLabel("", *cell->contentView());
    return cell;
}

ui::TableViewCellPtr ForecastVC::tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) {
    if (ip.section == 0) return chartCell(table);
    auto cell = std::dynamic_pointer_cast<ForecastCell>(table.dequeueReusableCell("ForecastCell"));
    if (!cell) {
        cell = std::make_shared<ForecastCell>("ForecastCell");
        cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    }
    // A row outside items_ gets a cell whose texts are not set. The sign is tested before the
    // cast, because -1 as a size_t would be a huge number.
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= items_.size()) return cell;
    const ForecastSummary& cycle = items_[static_cast<std::size_t>(ip.row)];
    cell->label1()->setText(cycle.month);
    cell->label2()->setText(BVAppSettings::getPrintStringForAmount(cycle.income));
    cell->label3()->setText(BVAppSettings::getPrintStringForAmount(cycle.expenses));
    cell->label6()->setText(BVAppSettings::getPrintStringForAmount(cycle.balance()));
    return cell;
}

void ForecastVC::tableViewWillDisplayCell(ui::TableView&, ui::TableViewCell&, ui::IndexPath ip) {
    // Runs whenever the chart row comes into display, also after scrolling back, so the page is
    // rebuilt from the current items_ each time.
    if (ip.section == 0 && webView_) showChartInWebView(*webView_);
}

void ForecastVC::tableViewDidSelectRow(ui::TableView& table, ui::IndexPath ip) {
    table.deselectRow(ip);
    if (ip.section == 0 || ip.row < 0 || static_cast<std::size_t>(ip.row) >= items_.size()) return;
    auto* nav = navigationController();
    if (!nav) return;
    const ForecastSummary& cycle = items_[static_cast<std::size_t>(ip.row)];
    setTitle("");
    auto period = std::make_shared<ForecastPeriodVC>();
    period->periodTitle = cycle.month;
    // The whole record list is passed in, and the cycle derives its own entries from it before the
    // screen is pushed.
    period->items = cycle.entriesWithBalances(forecastRecords_);
    if (ui::Device::isTablet()) period->setContentSizeForViewInPopover({320, 416});
    nav->pushViewController(period, true);
}
