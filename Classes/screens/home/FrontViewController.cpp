/*
 * Shows twelve monthly cycles in one web view, either as a line chart or as a table, and leads to
 * the look-back and the export. chartMode_ decides the page: updateView() calls showMonthlyTrend()
 * or showIncomeSummary(), which read the ledger cycle by cycle, fill an HTML template and pass it
 * to load(). The web view's callbacks then show and hide the loading indicator and bring the mode
 * button in line with the page. Cycles are numbered by month offset, 0 being the one named after
 * this month.
 */
#include "Classes/screens/home/FrontViewController.h"

#include <vector>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/home/HomeFigures.h"
#include "Classes/screens/home/HomeViewController3.h"
#include "Classes/screens/home/HtmlTemplate.h"
#include "Classes/screens/home/MonthlyCycle.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/home/SideMenuControls.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/HtmlEscape.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationBar.h"
#include "Platform/ui/NavigationController.h"

namespace {

constexpr int kChartCycles = 12;

// One monthly cycle's figures as both pages show them.
struct Cycle {
    std::string caption;  // "LLL yy" of the month it is named after
    double expense = 0, income = 0;
};

// Both bounds are inclusive, so an entry dated on the first or last day of the cycle counts.
// Expenses are limited to rows with isDetailEntry 'Y'; income has no such condition.
Cycle cycleFigures(int month, int startDay) {
    const fnd::SqlFragment from = MonthlyCycle::startSql(month, startDay), to = MonthlyCycle::endSql(month, startDay);
    Cycle cycle;
    cycle.caption = Utilities::getMonthAsMMMYY(month);
    cycle.expense = HomeFigures::sum(
        fnd::sql("select sum(amount) from Expense WHERE isDetailEntry = 'Y' and date>=%@ and date <= %@;", from, to),
        "Couldn't get exp for trend graph");
    cycle.income =
        HomeFigures::sum(fnd::sql("select sum(amount) from Income WHERE date >= %@ and date <= %@;", from, to),
                         "Couldn't get income for trend graph");
    return cycle;
}

// The budget of the cycle with its rollover; a cycle without budget takes the single total budget when there is one.
double cycleBudget(int month, int startDay) {
    const double budget =
        HomeFigures::cycleBudget(MonthlyCycle::startDate(month, startDay), MonthlyCycle::endDate(month, startDay));
    // The single total budget stands in only when the cycle's own figure is exactly 0. With a
    // total of 500, a cycle budget of 0 gives 500, while 200 or -20 is kept.
    const double initial = BVAppSettings::getInitialBudget();
    return budget == 0 && initial > 0 ? initial : budget;
}

// The text goes straight into HTML, so it is escaped here once for the tables of both pages.
std::string amount(double value) { return fnd::HtmlEscape::text(BVAppSettings::getPrintStringForAmount(value)); }

// The days of the current cycle so far (today included) and the days of the month it started in.
struct CycleDays {
    // These defaults are used when a date can't be read. Neither is 0, so the per-day divisions in
    // showMonthlyTrend() stay defined.
    int sofar = 1, length = 30;
};

CycleDays currentCycleDays(int current, int startDay) {
    const auto today = LedgerDate::today();
    const auto start = LedgerDate::fromText(MonthlyCycle::startDate(current, startDay));
    if (!today || !start) return {};
    // Both end days count, hence the + 1. A cycle that started on 25 January has, on 3 February, 9
    // + 1 = 10 days so far, and its length is January's 31.
    return {start->daysUntil(*today) + 1, LedgerDate::daysInMonth(start->year(), start->month())};
}

struct Pane {
    const char* width;
    const char* padding;
};

// Width and padding belong together: the width less twice the padding is 300 in each pair, as in
// 320 - 20, 375 - 75 and 414 - 114.
Pane paneForDevice() {
    if (ui::Device::isTablet()) return {"320", "10"};
    const ui::Size screen = ui::Device::portraitScreenSize(ui::Device::kind());
    const int longer = static_cast<int>(std::max(screen.width, screen.height));
    if (longer == 667) return {"375", "37.5"};
    if (longer == 736) return {"414", "57"};
    return {"320", "10"};
}

}  // namespace

FrontViewController::~FrontViewController() {
    // The web view is shared and may be held elsewhere after this object is gone, so it must not
    // keep it as its delegate.
    if (webView_) webView_->setDelegate(nullptr);
}

// With a start day of 25, the 23rd gives 0 and the 24th gives 1; with a start day of 10 the result
// is 0 on any day.
int FrontViewController::lastCycle(int startDay, int today) { return startDay >= 16 && today >= startDay - 1 ? 1 : 0; }

// Uses the home screen's own rule, so both screens agree on which cycle is the current one.
int FrontViewController::currentCycle(int startDay, int today) {
    return HomeViewController3::titleMonthOffset(startDay, today);
}

// ---- Building the view ----

void FrontViewController::viewDidLoad() {
    if (auto* nav = navigationController()) nav->navigationBar().setTranslucent(false);
    ScreenLook::tintNavigationBar(*this);
    const ui::Rect b = view()->bounds();
    if (returnToMenu_) SideMenuControls::install(*this);

    toolbar_ = std::make_shared<ui::Toolbar>();
    // The bar's height is read from the new toolbar before its frame is replaced, and the web view
    // below gets what is left. A view 460 high with a bar of 44 leaves 416 for the page.
    const double barHeight = toolbar_->frame().height;
    toolbar_->setFrame({b.x, b.y + b.height - barHeight, b.width, barHeight});
    toolbar_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    toolbar_->setItems({ui::BarButtonItem::flexibleSpace(),
                        ui::BarButtonItem::withTitle(L("Export"), ui::BarButtonItemStyle::Bordered,
                                                     [this](ui::BarButtonItem&) { exportButtonPressed(); })});

    webView_ = std::make_shared<ui::WebView>(ui::Rect{b.x, b.y, b.width, b.height - barHeight});
    webView_->setOutletName("trend");
    webView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    webView_->setDelegate(this);
    // Stays hidden until webViewDidFinishLoad(), so no empty page is seen during the first load.
    webView_->setHidden(true);
    view()->addSubview(webView_);

    segmentedControl_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{L("Trend"), L("Lookback")},
                                                               ui::Rect{0, 0, 180, 30});
    segmentedControl_->setOutletName("segmentedControl");
    segmentedControl_->addTarget([this](ui::Control&) { segmentedContolTapped(); }, ui::ControlEvent::ValueChanged);
    navigationItem().setTitleView(segmentedControl_);

    chartModeButton_ = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{0, 0, 30, 30});
    chartModeButton_->addTarget([this](ui::Control&) { chartModeChanged(); });
    if (auto image = ImageCache::getTemplateImage("Number.png")) chartModeButton_->setBackgroundImage(*image);
    chartModeButton_->setAccessibilityLabel(L("Table"));
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(chartModeButton_));
    // Has to be set before the call to segmentedContolTapped() below, which loads the first page
    // according to this mode.
    chartMode_ = kTrendChart;

    view()->addSubview(toolbar_);
    view()->setBackgroundColor(ui::Color::whiteColor());
    // Called directly because nobody has tapped yet. Any index other than 1 leads to updateView(),
    // so this also works while no segment is selected.
    segmentedContolTapped();
}

void FrontViewController::viewWillAppear(bool) {
    // Read before it is changed below: 1 means a return from the look-back, whereas 0 means the
    // trend was already selected and its page is rebuilt with current figures.
    const int selected = segmentedControl_->selectedSegmentIndex();
    adjustDisplay();
    // Back from the look-back (or the first appearance): "Trend" is selected again over the page
    // already shown.
    if (selected != 0)
        segmentedControl_->setSelectedSegmentIndex(0);
    else
        updateView();
}

void FrontViewController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation) { adjustDisplay(); }

bool FrontViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) {
    return ScreenLook::allowsOrientation(orientation);
}

void FrontViewController::didReceiveMemoryWarning() { fnd::logf("FrontViewController didReceiveMemoryWarning"); }

void FrontViewController::adjustDisplay() {
    // Phones leave here and rely on the autoresizing masks set in viewDidLoad().
    if (!ui::Device::isTablet()) return;
    const ui::Rect b = view()->bounds();
    const double barHeight = toolbar_->frame().height;
    toolbar_->setFrame({b.x, b.y + b.height - barHeight, b.width, barHeight});
    webView_->setFrame({b.x, b.y, b.width, b.height - barHeight});
}

// ---- Actions ----

void FrontViewController::segmentedContolTapped() {
    const int selected = segmentedControl_->selectedSegmentIndex();
    if (selected == 1)
        pushLookback();
    else
        updateView();
    // The segment is recorded for both choices, after the page or the look-back has been started.
    BVAppSettings::setScreenMinor(selected, 0);
}

void FrontViewController::lookbackButtonPressed() { pushLookback(); }

void FrontViewController::pushLookback() {
    auto lookback = ScreenCatalogue::open("LookbackViewController");
    // Nothing happens when the screen can't be opened or there is no navigation controller to push
    // it on.
    if (lookback && navigationController()) navigationController()->pushViewController(lookback, true);
}

void FrontViewController::chartModeChanged() {
    // Switches between the two modes, which works only as long as kTrendChart and kIncomeTable are
    // 0 and 1.
    chartMode_ = 1 - chartMode_;
    updateView();
}

void FrontViewController::exportButtonPressed() {
    auto exporter = ScreenCatalogue::open("ExportViewController2");
    if (exporter && navigationController()) navigationController()->pushViewController(exporter, true);
}

// ---- The pages ----

void FrontViewController::updateView() {
    // Before viewDidLoad() there is no web view, so an early refresh is ignored; the first page is
    // loaded there anyway.
    if (!webView_) return;
    if (chartMode_ == kTrendChart)
        showMonthlyTrend();
    else
        showIncomeSummary();
}

void FrontViewController::showMonthlyTrend() {
    auto page = HtmlTemplate::read(ui::Device::isTablet() ? "12MonthTrend_Line_iPad" : "12MonthTrend_Line");
    // Without its template the page already on screen stays as it is.
    if (!page) return;
    const int s = BVAppSettings::getMonthlyCycleStart();
    const int t = fnd::intFromText(Utilities::getCurDateAsDD());
    // The newest cycle drawn and the cycle holding today are worked out separately and can differ,
    // so the loop picks today's figures by comparing with current and not by taking the last row.
    const int last = lastCycle(s, t), current = currentCycle(s, t);
    std::string rows;
    double budget = 0, expense = 0;
    // Runs from oldest to newest, the order of the chart's points: -11 to 0 when last is 0, and
    // -10 to 1 when it is 1.
    for (int h = last - (kChartCycles - 1); h <= last; ++h) {
        const Cycle cycle = cycleFigures(h, s);
        const double cycleBudgetAmount = cycleBudget(h, s);
        if (h == current) {
            budget = cycleBudgetAmount;
            expense = cycle.expense;
        }
        rows += HomeFigures::trendRow(cycle.caption, cycleBudgetAmount, cycle.expense, cycle.income);
    }
    // The current cycle: its budget per day of its month, its expenses per day so far.
    const CycleDays days = currentCycleDays(current, s);
    const std::string table = fnd::format(
        "<tr><th colspan=\"3\" align=\"center\">%@ %@</th></tr><tr><td>%@</td><td align=\"right\" style=\"color: "
        "#c17d11;\">%@</td><td align=\"right\">%@/%@</td></tr><tr><td>%@</td><td align=\"right\" style=\"color: "
        "#A40000;\">%@</td><td align=\"right\">%@/%@</td></tr>",
        L("As of"), fnd::HtmlEscape::text(Utilities::getLocaleTodaysDate()), L("Budget"), amount(budget),
        amount(budget / days.length), L("day"), L("Expenses"), amount(expense), amount(expense / days.sofar), L("day"));
    const Pane pane = paneForDevice();
    HtmlTemplate::replace(*page, "ANI_PANE_WIDTH", pane.width);
    HtmlTemplate::replace(*page, "ANI_PANE_PADDING", pane.padding);
    HtmlTemplate::replace(*page, "TABLE_BODY_1", table);
    HtmlTemplate::replace(*page, "TREND_GRAPH_CHART_DATA", rows);
    load(*page);
}

void FrontViewController::showIncomeSummary() {
    auto page = HtmlTemplate::read(ui::Device::isTablet() ? "incometable_iPad" : "incometable");
    if (!page) return;
    const int s = BVAppSettings::getMonthlyCycleStart();
    const int last = lastCycle(s, fnd::intFromText(Utilities::getCurDateAsDD()));
    const char* width = ui::Device::isTablet() ? "100px" : "65px";
    std::string body = fnd::format(
        "<tr style=\"font-family: '-apple-system'\"><th style=\"width:%@\">%@</th><th style=\"width:%@\">%@</th><th "
        "style=\"width:%@\">%@</th><th style=\"width:%@\">%@</th><tr>",
        width, L("Month"), width, L("Income"), width, L("Expenses"), width, L("Balance"));
    // Covers the same twelve cycles as the chart but newest first, so the latest month is the top
    // row.
    for (int i = last; i > last - kChartCycles; --i) {
        const Cycle cycle = cycleFigures(i, s);
        const std::string caption = fnd::HtmlEscape::text(cycle.caption);
        // Three layouts keep zeros out of the table. Income above 0 fills every column; expenses
        // alone show only their own amount, without a balance; a cycle with neither shows just its
        // caption.
        if (cycle.income > 0)
            body += fnd::format(
                "<tr><td>&nbsp;&nbsp;%@</td><td align=\"right\">%@</td><td align=\"right\">%@</td><td "
                "align=\"right\">%@</td></tr>",
                caption, amount(cycle.income), amount(cycle.expense), amount(cycle.income - cycle.expense));
        else if (cycle.expense > 0)
            body += fnd::format(
                "<tr><td>&nbsp;&nbsp;%@</td><td align=\"right\"></td><td align=\"right\">%@</td><td></td></tr>",
                caption, amount(cycle.expense));
        else
            body += fnd::format(
                "<tr><td>&nbsp;&nbsp;%@</td><td align=\"right\"></td><td align=\"right\"></td><td></td></tr>", caption);
    }
    HtmlTemplate::replace(*page, "BODY_COLOR_STRING", UIColor_myadditions::appBodyPageColorHex());
    // This text is already HTML, with its ampersand written as an entity, so it is inserted
    // without the escaping that captions and amounts get.
    HtmlTemplate::replace(*page, "TABLE_TITLE", L("Income &amp; Expense Trend"));
    HtmlTemplate::replace(*page, "TABLE_COLOR_TITLE", "#444444");
    HtmlTemplate::replace(*page, "TABLE_BODY_1", body);
    load(*page);
}

// Needs the web view to exist; updateView() checks that before either page is built.
void FrontViewController::load(const std::string& page) { webView_->loadHTMLString(page, HtmlTemplate::baseURL()); }

void FrontViewController::webViewDidStartLoad(ui::WebView& webView) {
    // Paired with the hideLoadingIndicators() in webViewDidFinishLoad().
    Utilities::showLoadingIndicatorLabel(L("Loading"), webView);
}

void FrontViewController::webViewDidFinishLoad(ui::WebView& webView) {
    webView.setHidden(false);
    Utilities::hideLoadingIndicators();
    // The button shows the mode a tap would lead to, so the table page carries the line chart's
    // picture. It changes here and not in chartModeChanged(), so it switches together with the
    // page. A missing image leaves the old picture, but the spoken label is still updated.
    const bool table = chartMode_ == kIncomeTable;
    if (auto image = ImageCache::getTemplateImage(table ? "LineChart.png" : "Number.png"))
        chartModeButton_->setBackgroundImage(*image);
    chartModeButton_->setAccessibilityLabel(table ? L("Line Chart") : L("Table"));
}
