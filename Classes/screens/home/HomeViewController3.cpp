/*
 * Drives a three-section table of menu rows, trend chart and budget gauge, with a toolbar pinned
 * below it. viewDidLoad creates the table and the web view before the toolbar, because placing the
 * toolbar also trims the table. Figures are fetched when the table asks for a cell; updateSection
 * decides which cells are asked for again and whether the chart page is rebuilt. That page is a
 * template filled with six rows of sums and loaded into one web view kept across cells. The
 * highlight is restored from currentSelectedIndex_.
 */
#include "Classes/screens/home/HomeViewController3.h"

#include <algorithm>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/screens/entry/AccountNavBarView.h"
#include "Classes/screens/home/HomeFigures.h"
#include "Classes/screens/home/HomeViewCell.h"
#include "Classes/screens/home/HomeViewCellRPV2.h"
#include "Classes/screens/home/HtmlTemplate.h"
#include "Classes/screens/home/RootViewHandler_Common.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/PaletteColors.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Classes/screens/look/iOS7Theme.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/NavigationController.h"

namespace {

// The fixed part of a menu row: the caption is a key for L(), the icon a name for ImageCache, and
// the palette an index into paletteColors that tints both the figure and the icon.
struct MenuRow {
    const char* caption;
    const char* icon;
    int palette;
};

// The position in this array is the row number everywhere: fillMenuRow picks the figure by it,
// updateSection reaches a row as its code less one, and tableViewDidSelectRow hands it to the
// frame. Moving an entry means changing all of these together. The count 8 is also written out in
// the selection loop and in the table's row count.
constexpr MenuRow kMenuRows[8] = {
    {"Expenses", "DBWallet.png", 3}, {"Bills", "DBCal.png", 0},          {"Income", "DBMoneyBag.png", 2},
    {"Budget", "DBFolder.png", 1},   {"Accounts", "DBCheckBook.png", 4}, {"Payees", "DBGroup.png", 2},
    {"Reports", "DBPreso.png", 1},   {"Search", "DBSearch.png", 3},
};

int cycleStartDay() { return BVAppSettings::getMonthlyCycleStart(); }
// The day of the month as a number, so that it can be compared with the cycle's start day.
int todayOfMonth() { return fnd::intFromText(Utilities::getCurDateAsDD()); }

std::string homeAmountText(double amount) { return BVAppSettings::getPrintStringForAmount(amount); }

std::shared_ptr<ui::Label> syncLabel(ui::Rect frame, std::string text, ui::TextAlignment alignment, double size) {
    auto label = std::make_shared<ui::Label>(frame, std::move(text));
    label->setTextAlignment(alignment);
    label->setFont(ui::Font::named(AppPalette::systemFontNameRegular(), size));
    label->setTextColor(ui::Color::lightGray());
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

// Day `day` of the month `months` from the current one, and one month later less a day.
fnd::SqlFragment periodStart(int months, int day) {
    // SQLite applies the modifiers from left to right: to the 1st, then whole months, then days.
    // Months -1 and day 20 give '-1 months' and '19 days', which is the 20th of last month.
    return fnd::sqlFragment("date('now', 'localtime', 'start of month', '%d months', '%d days')", months, day - 1);
}
fnd::SqlFragment periodEnd(int months, int day) {
    // The extra month is added after the days, so the period ends one day before the next one
    // starts: months -1 and day 20 end on the 19th of this month, and day 1 gives the last day of
    // its own month.
    return fnd::sqlFragment("date('now', 'localtime', 'start of month', '%d months', '%d days', '+1 months', '-1 day')",
                            months, day - 1);
}

}  // namespace

std::vector<HomeViewController3::TrendPeriod> HomeViewController3::trendPeriods(int cycleStartDay, int today) {
    // A cycle starting after the 15th is named after the month that follows. The chart moves on to
    // the cycle that starts this month a day early, on the eve of its start day.
    const bool lateStart = cycleStartDay >= 16;
    // With start day 20, the 18th still gives -5 and the 19th gives -4, which moves all six
    // periods on by one month. A start day up to the 15th takes -5 whatever today is.
    const int first = lateStart && today >= cycleStartDay - 1 ? -4 : -5;
    std::vector<TrendPeriod> periods;
    // For start day 20 on the 19th, i runs from -4 to 1 and the last pair is {1, 0}: captioned
    // with next month, starting on the 20th of this one. For start day 5 the two offsets are
    // equal, from {-5, -5} to {0, 0}.
    for (int i = first; i < first + 6; ++i) periods.push_back({i, lateStart ? i - 1 : i});
    return periods;
}

// A cycle starting by the 15th is named after the month it starts in, a later one after the month
// it ends in. With start day 5, the 3rd still belongs to last month's cycle and gives -1; with
// start day 20, the 19th gives 0 and the 20th gives 1. The title thus changes on the start day
// itself, a day later than the chart.
int HomeViewController3::titleMonthOffset(int cycleStartDay, int today) {
    if (cycleStartDay <= 15 && today < cycleStartDay) return -1;
    if (cycleStartDay >= 16 && today >= cycleStartDay) return 1;
    return 0;
}

HomeViewController3::HomeViewController3() { setTitle(L("Brivane")); }

// The web view is also held by its table cell and has a plain pointer to this screen as its
// delegate, so that pointer is cleared. A popover still up would otherwise stay behind without its
// screen, and a pending timer is stopped.
HomeViewController3::~HomeViewController3() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    if (popoverController_) popoverController_->dismissPopover(false);
    if (webView_) webView_->setDelegate(nullptr);
    if (nsTimer_) nsTimer_->invalidate();
}

// ---- Building the view ----

void HomeViewController3::viewDidLoad() {
    if (auto* nav = navigationController()) nav->navigationBar().setTranslucent(false);
    ScreenLook::tintNavigationBar(*this);
    titleView_ = std::make_shared<AccountNavBarView>(ui::Rect{69, 0, 182, 44});
    titleView_->label()->setText(L("Brivane"));
    navigationItem().setTitleView(titleView_);
    currentSelectedCell_.reset();
    // Row 0 counts as selected from the start, so tableViewWillDisplayCell highlights Expenses
    // before any tap.
    currentSelectedIndex_ = 0;

    summaryBarButton_ = imageBarButton("Summary.png", L("Quick Summary"), &HomeViewController3::summaryButtonPressed);
    forecastBarButton_ = imageBarButton("Forecast.png", L("Forecast"), &HomeViewController3::forecastButtonPressed);
    navigationItem().setLeftBarButtonItem(summaryBarButton_);
    navigationItem().setRightBarButtonItem(forecastBarButton_);

    // The height is only a starting value: placeToolbar, run at the end of buildToolbar, cuts the
    // table off at the toolbar's top edge.
    myTableView_ = std::make_shared<ui::TableView>(ui::Rect{0, 0, 320, 960}, ui::TableViewStyle::Plain);
    myTableView_->setDelegate(this);
    myTableView_->setDataSource(this);
    myTableView_->setScrollEnabled(true);  // scrolls when the pane is shorter than its rows (see placeToolbar)
    myTableView_->setAutoresizingMask(ui::FlexibleHeight);  // grows and shrinks with the pane
    view()->addSubview(myTableView_);

    // Held by the screen and put into the chart section's cell by tableViewCellForRow, so the
    // loaded page does not depend on which cell is in use.
    webView_ = std::make_shared<ui::WebView>(ui::Rect{0, 5, 320, 250});
    webView_->setOutletName("trendChart");
    Utilities::showLoadingIndicatorLabel("Loading", *webView_);
    webView_->setDelegate(this);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Zero delay without repeat moves the first chart, with its series of database queries, out of
    // viewDidLoad and into the main run loop. The weak pointer lets the callback drop out if the
    // screen has gone by then; a strong one would keep the screen alive.
    nsTimer_ = fnd::RunLoop::main().scheduleTimer(0, false, [weak](fnd::Timer&) {
        auto self = std::static_pointer_cast<HomeViewController3>(weak.lock());
        if (!self) return;
        if (self->webView_) self->showMonthlyTrend();
        self->nsTimer_.reset();
    });

    buildToolbar();
}

// Wraps an image in a custom button for the navigation bar. The handler is a member function
// called on a plain this, so the button does not keep the screen alive and must not be pressed
// after it is gone.
ui::BarButtonItemPtr HomeViewController3::imageBarButton(const char* image, const std::string& label,
                                                         void (HomeViewController3::*pressed)()) {
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom);
    if (auto picture = ImageCache::getImage(image)) {
        button->setBackgroundImage(picture->asTemplate());
        // A side without a size becomes 24 points, so a picture of 30 by 0 gets a box of 30 by 24
        // and can still be hit.
        button->setFrame({0, 0, picture->size.width > 0 ? picture->size.width : 24,
                          picture->size.height > 0 ? picture->size.height : 24});
    }
    button->setAccessibilityLabel(label);
    button->addTarget([this, pressed](ui::Control&) { (this->*pressed)(); });
    return ui::BarButtonItem::withCustomView(button);
}

// The two flexible spaces keep the sync area in the middle, between help and settings. Both outer
// items are kept in members because present anchors its popover to them.
void HomeViewController3::buildToolbar() {
    toolbar_ = std::make_shared<ui::Toolbar>();
    auto help = std::make_shared<ui::Button>(ui::ButtonType::InfoLight, ui::Rect{0, 0, 42, 42});
    help->setAccessibilityLabel(L("Help"));
    help->addTarget([this](ui::Control&) { helpButtonPressed(); });
    helpBarButton_ = ui::BarButtonItem::withCustomView(help);
    auto settings = std::make_shared<ui::Button>(ui::ButtonType::Custom);
    if (auto icon = iOS7Theme::getSettingsIcon()) {
        settings->setBackgroundImage(*icon);
        settings->setFrame(
            {0, 0, icon->size.width > 0 ? icon->size.width : 24, icon->size.height > 0 ? icon->size.height : 24});
    }
    settings->setAccessibilityLabel(L("Settings"));
    settings->addTarget([this](ui::Control&) { settingsButtonPressed(); });
    settingsBarButton_ = ui::BarButtonItem::withCustomView(settings);
    toolbar_->setItems({helpBarButton_, ui::BarButtonItem::flexibleSpace(),
                        ui::BarButtonItem::withCustomView(buildSyncArea()), ui::BarButtonItem::flexibleSpace(),
                        settingsBarButton_});
    toolbar_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    view()->addSubview(toolbar_);
    placeToolbar();
}

std::shared_ptr<ui::View> HomeViewController3::buildSyncArea() {
    auto area = std::make_shared<ui::View>(ui::Rect{0, 0, 170, 40});
    const std::string family = L("Family");
    const double w = HomeFigures::captionWidth(family, ui::Font::system(13));
    // Centres word, icon and word as a group in the 170 wide area, taking the width of the first
    // word for both. A width of 40 makes the group 2 * 40 + 20 = 100 wide and x0 35: the first
    // word runs from 34 to 74, the icon from 76 to 96, the second word from 99 to 139.
    const double x0 = static_cast<int>((170 - (2 * w + 20)) / 2);
    l1_ = syncLabel({x0 - 1, 3, w, 20}, family, ui::TextAlignment::Right, 13);
    // The icon fills its box: it stands in the gap between the two words, above the time's line.
    syncButton_ = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{x0 + w + 1, 1, 20, 20});
    if (auto image = ImageCache::getImage("FamilySync.png")) syncButton_->setBackgroundImage(*image);
    syncButton_->setAccessibilityLabel(L("Sync now"));
    syncButton_->addTarget([this](ui::Control&) { syncButtonPressed(); });
    l2_ = syncLabel({x0 + w + 24, 3, w, 20}, L("Sync"), ui::TextAlignment::Left, 13);
    syncTime_ = syncLabel({-3, 19, 170, 20}, "", ui::TextAlignment::Center, 10);
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{l1_, syncButton_, l2_, syncTime_})
        area->addSubview(v);
    syncTime_->setAdjustsFontSizeToFitWidth(true);
    // Shows the time at once. It writes to syncTime_, so it has to come after that label is made.
    timerFunc(nullptr);
    // The callback uses this without a weak pointer, so it must not run once the screen is
    // destroyed.
    HomeFigures::followSync(this, [this] { syncTime_->setText(HomeFigures::lastSyncText()); });
    return area;
}

// Everything is computed from the view's current frame, so repeated calls give the same result and
// any change of size can simply call this again. In a pane 700 high that starts at 0, a toolbar of
// 44 goes to 656 and a table starting at 0 becomes 656 high.
void HomeViewController3::placeToolbar() {
    const ui::Rect b = view()->frame();
    const double height = toolbar_->frame().height;
    toolbar_->setFrame({b.x, b.y + b.height - height, b.width, height});
    // The menu, the chart and the gauge stand about 960 points tall: in a shorter pane (a tablet on
    // its side) the table scrolls within the room above the toolbar, so the gauge stays reachable.
    if (myTableView_) {
        const ui::Rect t = myTableView_->frame();
        // The floor of 0 keeps the height from going negative when the toolbar's top edge lies
        // above the table's.
        myTableView_->setFrame({t.x, t.y, t.width, std::max(0.0, toolbar_->frame().y - t.y)});
    }
}

void HomeViewController3::viewWillLayoutSubviews() { placeToolbar(); }

void HomeViewController3::didRotateFromInterfaceOrientation(ui::InterfaceOrientation) {
    placeToolbar();
    // The new button replaces the old one in the member as well as in the bar:
    // summaryButtonPressed reads the member when pressed and so anchors its popover to the button
    // on screen.
    summaryBarButton_ = imageBarButton("Summary.png", L("Quick Summary"), &HomeViewController3::summaryButtonPressed);
    navigationItem().setLeftBarButtonItem(summaryBarButton_);
}

// ---- Appearing and refreshing ----

void HomeViewController3::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The month and the group membership are read on every appearance, since either may have
    // changed while the screen was out of view.
    updateTitleView();
    showSyncArea(HomeFigures::isInAGroup());
    navigationItem().setLeftBarButtonItem(summaryBarButton_);
    navigationItem().setRightBarButtonItem(forecastBarButton_);
}

void HomeViewController3::showSyncArea(bool shown) {
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{l1_, l2_, syncTime_, syncButton_})
        v->setHidden(!shown);
    // Disabled as well as hidden, so that no sync can be started from here outside a group.
    syncButton_->setEnabled(shown);
}

void HomeViewController3::updateTitleView() {
    if (!titleView_) return;
    // With start day 20 on the 25th the offset is 1, and the title shows next month.
    titleView_->label2()->setText(Utilities::getMonthAsLLLLYYYY(titleMonthOffset(cycleStartDay(), todayOfMonth())));
}

// The code less one is the row: 2 reloads row 1, Bills, and 5 reloads row 4, Accounts. Payees,
// Reports and Search show no figure and have no code. Before the view is loaded there is no table
// to reload, and the cells read current figures when they are first made.
void HomeViewController3::updateSection(int section) {
    if (!isViewLoaded()) return;
    if (section == 0) {
        // The chart's section is left out: its cell only holds the web view, and updateCharts
        // gives that a new page.
        myTableView_->reloadSections({0, 2});
        updateTitleView();
        timerFunc(nullptr);
        updateCharts();
        return;
    }
    if (section < 1 || section > 5) return;
    myTableView_->reloadRows({{0, section - 1}});
    // Expenses, income and budget are what the chart is drawn from. Reloading section 2 makes
    // tableViewCellForRow run updateRPV on the gauge.
    if (section == 1 || section == 3 || section == 4) {
        updateCharts();
        myTableView_->reloadSections({2});
    }
}

void HomeViewController3::squishPopup() {
    // The pointer stays set after the dismissal, so a non-null popoverController_ does not mean
    // that a popover is on screen.
    if (popoverController_) popoverController_->dismissPopover(false);
}

// ---- The chart and the gauge ----

void HomeViewController3::updateCharts() {
    // showMonthlyTrend uses the web view unchecked, so the check is made here, as in the timer
    // callback of viewDidLoad.
    if (webView_) showMonthlyTrend();
}

// Reads the template afresh, fills in one row per period and loads the result. A missing template
// leaves the previous page in place.
void HomeViewController3::showMonthlyTrend() {
    auto page = HtmlTemplate::read("Line_Home_iPad");
    if (!page) return;
    const int s = cycleStartDay();
    const double initialBudget = BVAppSettings::getInitialBudget();
    std::string rows;
    for (const TrendPeriod& period : trendPeriods(s, todayOfMonth())) {
        // The bounds are SQL date expressions. The sums use them as they are, while cycleBudget
        // takes text, so they are also evaluated to start and end below.
        const fnd::SqlFragment from = periodStart(period.startMonth, s), to = periodEnd(period.startMonth, s);
        const std::string start =
            Utilities::getSingleValueFromSql(fnd::sql("SELECT %@;", from), "Couldn't get start date");
        const std::string end = Utilities::getSingleValueFromSql(fnd::sql("SELECT %@;", to), "Couldn't get start date");
        // Both bounds are included: with start day 20 one period ends on the 19th and the next
        // begins on the 20th, so an entry is counted once. Of the expenses, only rows marked as
        // detail entries are summed.
        const double expense = HomeFigures::sum(
            fnd::sql("select sum(amount) from Expense WHERE isDetailEntry = 'Y' and date>=%@ and date <= %@;", from,
                     to),
            "Couldn't get exp for trend graph");
        double budget = HomeFigures::cycleBudget(start, end);
        // A cycle without a budget takes the initial budget from the settings if that is above
        // zero; with neither, the chart gets 0.
        if (budget == 0 && initialBudget > 0) budget = initialBudget;
        const double income =
            HomeFigures::sum(fnd::sql("select sum(amount) from Income WHERE date >= %@ and date <= %@;", from, to),
                             "Couldn't get income for trend graph");
        rows += HomeFigures::trendRow(Utilities::getMonthAsMMMYY(period.captionMonth), budget, expense, income);
    }
    HtmlTemplate::replace(*page, "TREND_GRAPH_CHART_DATA", rows);
    webView_->loadHTMLString(*page, HtmlTemplate::baseURL());
}

void HomeViewController3::updateRPV(HomeViewCellRPV2& cell) {
    // One call supplies all four values, so the amount, the progress and the captions come from
    // the same reading.
    const HomeFigures::Gauge gauge = HomeFigures::gauge();
    cell.setAvailAmount(gauge.amountText);
    cell.setProgress(gauge.fraction);
    cell.setAvailCaption(gauge.availCaption);
    cell.setProgressCaption(gauge.progressCaption);
}

void HomeViewController3::webViewDidStartLoad(ui::WebView& webView) {
    Utilities::showLoadingIndicatorLabel("Loading", webView);
}

void HomeViewController3::webViewDidFinishLoad(ui::WebView&) { Utilities::hideLoadingIndicators(); }

// ---- Family Sync ----

void HomeViewController3::timerFunc(fnd::Timer*) {
    // The timer argument is not used, which is why buildSyncArea and updateSection can pass
    // nullptr just to refresh the time.
    syncTime_->setText(HomeFigures::lastSyncText());
    nsTimer_.reset();
}

void HomeViewController3::syncButtonPressed() {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Reads the sync time once more two seconds after the press, apart from the followSync
    // callback. The weak pointer covers a screen closed within that time.
    nsTimer_ = fnd::RunLoop::main().scheduleTimer(2.0, false, [weak](fnd::Timer& timer) {
        if (auto self = std::static_pointer_cast<HomeViewController3>(weak.lock())) self->timerFunc(&timer);
    });
    DbSync::syncNow();
}

// ---- Popovers ----

void HomeViewController3::present(const std::string& screen, const ui::BarButtonItemPtr& from) {
    auto content = ScreenCatalogue::open(screen);
    // A screen that cannot be made leaves everything as it is, even a popover already open,
    // because the old one is dismissed only further down.
    if (!content) return;
    content->setContentSizeForViewInPopover({320, 416});
    auto nav = ui::NavigationController::withRoot(content);
    // The old popover has to go before the pointer is overwritten, as nothing here could close it
    // afterwards.
    if (popoverController_) popoverController_->dismissPopover(false);
    popoverController_ = ui::PopoverController::make(nav);
    popoverController_->presentFromBarButtonItem(*from, ui::ArrowAny, true);
}

void HomeViewController3::summaryButtonPressed() { present("SummaryViewController", summaryBarButton_); }
void HomeViewController3::forecastButtonPressed() { present("ForecastVC", forecastBarButton_); }
void HomeViewController3::settingsButtonPressed() { present("SettingsViewController2", settingsBarButton_); }
void HomeViewController3::helpButtonPressed() { present("Help2VC", helpBarButton_); }

// ---- The table ----

std::shared_ptr<ui::View> HomeViewController3::tableViewViewForHeaderInSection(ui::TableView&, int section) {
    if (section == 0) return nullptr;
    const std::string text = section == 1                            ? "6-Month Trend"
                             : HomeFigures::showsMonthlyBudgetView() ? "Current Month"
                                                                     : "Current Budget Cycle";
    auto label = std::make_shared<ui::Label>(ui::Rect{0, 0, 300, 25}, text);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::named(AppPalette::systemFontNameRegular(), 17));
    label->setTextColor(ui::Color::darkGray());
    label->setBackgroundColor(ui::Color::white(0.95));
    return label;
}

// Cells are reused, so every text and the image are set on each call, if need be to empty: rows 5
// to 7 take the default branch and clear what an earlier row has left. The row indexes kMenuRows
// unchecked and must be 0 to 7. Only the figure of the requested row is fetched.
void HomeViewController3::fillMenuRow(HomeViewCell& cell, int row) {
    const MenuRow& spec = kMenuRows[row];
    const ui::Color colour = paletteColors[spec.palette];
    cell.label4->setText("");
    cell.label1->setText(L(spec.caption));
    std::string figure, second;
    switch (row) {
        case 0:
            figure = homeAmountText(HomeViewCache::getExpenseTotal());
            break;
        case 1:
            figure = homeAmountText(HomeFigures::billsTotal());
            second = HomeFigures::billsLine();
            break;
        case 2:
            figure = homeAmountText(HomeViewCache::getIncomeTotal());
            break;
        case 3: {
            const HomeFigures::BudgetFigure budget = HomeFigures::budget();
            figure = homeAmountText(budget.amount);
            second = budget.secondLine;
            break;
        }
        case 4:
            figure = homeAmountText(AccountBalanceCache::getAccountTotal());
            second = HomeFigures::accountsLine();
            break;
        default:
            break;
    }
    cell.label2->setText(figure);
    cell.label2->setTextColor(colour);
    cell.label4->setText(second);
    if (auto image = ImageCache::getTemplateImage(spec.icon))
        cell.imageView2->setImage(*image);
    else
        cell.imageView2->setImage({});
    cell.imageView2->setTintColor(colour);
}

ui::TableViewCellPtr HomeViewController3::tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) {
    if (ip.section == 0) {
        // The cast gives null when nothing is waiting for reuse and also for a cell of another
        // type; in both cases a new one is made.
        auto cell = std::dynamic_pointer_cast<HomeViewCell>(table.dequeueReusableCell("HomeViewCell"));
        if (!cell) {
            cell = std::make_shared<HomeViewCell>("HomeViewCell");
            cell->setSelectionStyle(ui::SelectionStyle::None);
            cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
        }
        cell->setSeparatorInset({0, 60, 0, 0});
        fillMenuRow(*cell, ip.row);
        return cell;
    }
    if (ip.section == 1) {
        auto cell = table.dequeueReusableCell("WebviewCellHome");
        if (!cell) {
            cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "WebviewCellHome");
            cell->setFrame({0, 0, 320, 280});
            cell->setSelectionStyle(ui::SelectionStyle::None);
        }
        // Done for reused cells too, so that the one web view ends up in the cell being shown.
        cell->contentView()->addSubview(webView_);
        return cell;
    }
    auto gauge = std::dynamic_pointer_cast<HomeViewCellRPV2>(table.dequeueReusableCell("HomeViewCellRPV2"));
    if (!gauge) {
        gauge = std::make_shared<HomeViewCellRPV2>(ui::Rect{0, 0, 320, 280}, "HomeViewCellRPV2");
        gauge->setSelectionStyle(ui::SelectionStyle::None);
    }
    updateRPV(*gauge);
    return gauge;
}

// The menu cells have selection style None, so the highlight is drawn here as a background colour.
void HomeViewController3::highlight(ui::TableViewCell& cell, bool on) {
    cell.setBackgroundColor(on ? UIColor_myadditions::iPadHomeViewSelectedColor() : ui::Color::clear());
    cell.setSelected(on);
}

void HomeViewController3::tableViewWillDisplayCell(ui::TableView&, ui::TableViewCell& cell, ui::IndexPath ip) {
    // A reloaded or reused cell may carry the wrong background, so it is worked out again from
    // currentSelectedIndex_.
    if (ip.section == 0) highlight(cell, ip.row == currentSelectedIndex_);
}

void HomeViewController3::tableViewDidSelectRow(ui::TableView& table, ui::IndexPath ip) {
    if (ip.section != 0) return;
    // Clears all eight rows rather than just the last selected one. Rows without a cell at the
    // moment are skipped; tableViewWillDisplayCell sets them when they appear.
    for (int row = 0; row < 8; ++row)
        if (auto cell = table.cellForRow({0, row})) highlight(*cell, false);
    auto cell = table.cellForRow(ip);
    if (cell) highlight(*cell, true);
    currentSelectedCell_ = cell;
    currentSelectedIndex_ = ip.row;
    // Without a frame only the highlight moves. Tapping the selected row again asks the frame
    // again.
    if (rootViewHandler_) curViewController_ = rootViewHandler_->setSecondVCinSVC(ip.row);
}
