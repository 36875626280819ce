/*
 * Shows six tiles, a budget gauge and a trend chart in a table that does not scroll, and pushes
 * the screens the user picks. The table only draws the tiles: transparent buttons laid over it
 * take the taps, so row heights, header height and button frames must agree. viewDidLoad builds
 * all of it. viewWillAppear reloads the tiles, then opens the start page, at most once per loaded
 * view, or runs refresh, which updates the gauge and, if chartsFresh_ is false, the chart.
 * updateSection clears that flag when figures change.
 */
#include "Classes/screens/home/HomeViewController9.h"

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/AppCycle.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/screens/home/HomeFigures.h"
#include "Classes/screens/home/HomeViewCell9.h"
#include "Classes/screens/home/HomeViewCellRPV9.h"
#include "Classes/screens/home/HtmlTemplate.h"
#include "Classes/screens/home/ReturnsToMenu.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/home/SideMenuControls.h"
#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/PaletteColors.h"
#include "Classes/screens/look/iOS7Theme.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/RevealViewController.h"

namespace {

const ui::Color kLineColor{0.65, 0.66, 0.67, 1};

// The phone's screen height in points: phones stay upright.
double portraitScreenHeight() { return ui::Device::portraitScreenSize(ui::Device::kind()).height; }

// The screens of the tiles, by tag.
std::string tileScreen(int tag) {
    // Tag 3, Budget, is empty because its screen depends on a setting; menuButtonTouched sends
    // that tag to openBudgetScreen instead.
    static const char* const kScreens[] = {"ExpenseViewController",       "BillsViewController",
                                           "OneTimeIncomeViewController", "",
                                           "AccountViewController2",      "PayeeViewController2"};
    // A tag outside 0 to 5 gives an empty name instead of reading past the array.
    return tag >= 0 && tag < 6 ? kScreens[tag] : "";
}

// What one half of a table row shows. tileRow fills it by position, so the order of the fields
// matters: two strings swapped here would still compile and show up in each other's place.
struct Tile {
    std::string caption;
    std::string figure;
    std::string icon;
    int tint;  // index into paletteColors
    std::string secondLine;
};

// Sets every part, if need be to an empty text or image, because the labels belong to a reused
// cell. Only the icon takes the palette colour; the figure stays black.
void fillTile(const Tile& tile, ui::Label& caption, ui::Label& figure, ui::Label& second, ui::ImageView& icon) {
    caption.setText(tile.caption);
    figure.setText(tile.figure);
    figure.setTextColor(ui::Color::black());
    second.setText(tile.secondLine);
    if (auto image = ImageCache::getTemplateImage(tile.icon))
        icon.setImage(*image);
    else
        icon.setImage({});
    icon.setTintColor(paletteColors[tile.tint]);
}

std::string figureText(double amount) { return BVAppSettings::getPrintStringForAmount(amount); }

std::shared_ptr<ui::Label> makeSyncLabel(ui::Rect frame, std::string text, ui::TextAlignment alignment, ui::Font font,
                                         ui::Color color) {
    auto label = std::make_shared<ui::Label>(frame, std::move(text));
    label->setTextAlignment(alignment);
    label->setFont(std::move(font));
    label->setTextColor(color);
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

std::shared_ptr<ui::View> separatorLine(ui::Rect frame) {
    auto view = std::make_shared<ui::View>(frame);
    view->setBackgroundColor(kLineColor);
    return view;
}

}  // namespace

// Picks a set of measures by exact screen height in points. Each list follows the order of the
// fields in Sizes, so reordering those would change the layout without an error. A height that is
// not listed, such as 480, takes the last set.
HomeViewController9::Sizes HomeViewController9::sizesForHeight(double height) {
    if (height == 568) return {320, 50, 115, 200, 10, 170, 10, 108};
    if (height == 667) return {375, 60, 135, 210, 24, 180, 15, 108};
    if (height == 736) return {414, 60, 185, 215, 24, 200, 15, 108};
    if (height == 812) return {375, 60, 216, 215, 24, 180, 15, 152};
    return {320, 50, 115, 215, 24, 200, 15, 108};
}

HomeViewController9::HomeViewController9() { setTitle(L("Brivane")); }

HomeViewController9::~HomeViewController9() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    if (webView_) webView_->setDelegate(nullptr);
    if (nsTimer_) nsTimer_->invalidate();
}

// Worked out anew on each call, so there is no stored copy to keep up to date.
HomeViewController9::Sizes HomeViewController9::sizes() const { return sizesForHeight(portraitScreenHeight()); }

bool HomeViewController9::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) {
    // The button frames and the vertical line are set once, for the upright screen; a turned
    // screen would no longer match them.
    return orientation == ui::InterfaceOrientation::Portrait;
}

// ---- Building the screen ----

void HomeViewController9::viewDidLoad() {
    const Sizes s = sizes();
    // The view's height as the screen is laid out from: the whole screen, under the bars.
    const double height = portraitScreenHeight();
    if (auto* nav = navigationController()) {
        auto& bar = nav->navigationBar();
        bar.setTranslucent(false);
        bar.setBackgroundImage({});
        bar.setShadowHidden(true);
        bar.setTitleColor(iOS7Theme::navigationBarTextColor());
        bar.setTitleFont(ui::Font::named(AppPalette::systemFontNameMedium(), 20));
    }
    SideMenuControls::install(*this);

    auto search = std::make_shared<ui::Button>(ui::ButtonType::Custom);
    if (auto image = ImageCache::getTemplateImage("Search.png")) {
        search->setBackgroundImage(*image);
        // A side without a size becomes 24 points, so that the button can still be hit.
        search->setFrame(
            {0, 0, image->size.width > 0 ? image->size.width : 24, image->size.height > 0 ? image->size.height : 24});
    }
    search->setAccessibilityLabel(L("Search"));
    search->addTarget([this](ui::Control&) { searchButtonPressed(); });
    searchBarButton_ = ui::BarButtonItem::withCustomView(search);
    navigationItem().setRightBarButtonItem(searchBarButton_);

    myTableView_ =
        std::make_shared<ui::TableView>(ui::Rect{0, 0, view()->bounds().width, height - 44}, ui::TableViewStyle::Plain);
    myTableView_->setDataSource(this);
    myTableView_->setDelegate(this);
    // Scrolling would move the tiles away from under their buttons, which are subviews of the
    // screen's view and not of the table.
    myTableView_->setScrollEnabled(false);
    myTableView_->setAutoresizingMask(ui::AutoresizingNone);
    myTableView_->setSectionFooterHeight(0);
    myTableView_->setSeparatorColor(kLineColor);
    view()->addSubview(myTableView_);

    buildSyncBar();

    // A newly loaded view opens the start page again on its first appearance.
    startPageDone_ = false;
    // Made once and held here instead of being taken from the reuse queue: updateTitleView writes
    // into it without asking the table, so it has to exist before the first refresh.
    homeViewCellRPV_ = std::make_shared<HomeViewCellRPV9>();

    // Not added to the view here; chartCell puts it into its row, so the frame is relative to that
    // cell. showMonthlyTrend later takes the height of the chart from it.
    webView_ = std::make_shared<ui::WebView>(ui::Rect{-3, s.chartY, s.width, s.chartHeight});
    webView_->setOutletName("trendChart");
    Utilities::showLoadingIndicatorLabel("Loading", *webView_);
    webView_->setDelegate(this);

    // The width is halved as an integer: 375 gives 187, the same x at which buildTileButtons
    // starts the right column. The line begins below the 24 high header and spans the three tile
    // rows.
    vertical_ = separatorLine({static_cast<double>(static_cast<int>(s.width) / 2), 24, 0.5, 3 * s.tileRowHeight});
    view()->addSubview(vertical_);
    // Added after the table and the line, so that the buttons lie on top and get the touches.
    buildTileButtons();
    // No page has been loaded yet, so the first updateCharts has to draw one.
    chartsFresh_ = false;
}

void HomeViewController9::buildSyncBar() {
    const Sizes s = sizes();
    toolbar_ = std::make_shared<ui::Toolbar>();
    const double barHeight = toolbar_->frame().height;
    // Placed from the bottom of the screen while keeping its own height: on a screen 568 high, a
    // distance of 108 puts its top edge at 460.
    toolbar_->setFrame({0, portraitScreenHeight() - s.toolbarFromBottom, view()->bounds().width, barHeight});
    toolbar_->setBarTintColor(ui::Color::whiteColor());

    auto area = std::make_shared<ui::View>(ui::Rect{0, 0, 170, 40});
    const std::string family = L("Family");
    const double h = HomeFigures::captionWidth(family, ui::Font::boldSystem(14));
    // Centres word, icon and word as a group in the 170 wide area, with the first word's width
    // used for both. A width of 40 makes the group 2 * 40 + 24 = 104 wide and j 33: the first word
    // runs from 33 to 73, the icon from 75 to 95, the second word from 97 to 137.
    const double j = static_cast<int>((170 - (2 * h + 24)) * 0.5);
    const ui::Font medium = ui::Font::named(AppPalette::systemFontNameMedium(), 12);
    l1_ = makeSyncLabel({j, 3, h, 20}, family, ui::TextAlignment::Right, medium, ui::Color::black());
    // The icon fills its box: it stands in the gap between the two words, above the time's line.
    syncButton_ = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{h + j + 2, 1, 20, 20});
    if (auto image = ImageCache::getImage("FamilySync.png")) syncButton_->setBackgroundImage(*image);
    syncButton_->setTintColor(AppPalette::themeColor());
    syncButton_->setAccessibilityLabel(L("Sync now"));
    syncButton_->addTarget([this](ui::Control&) { syncButtonPressed(); });
    l2_ = makeSyncLabel({h + j + 24, 3, h, 20}, L("Sync"), ui::TextAlignment::Left, medium, ui::Color::black());
    syncTime_ = makeSyncLabel({-3, 21, 170, 20}, "", ui::TextAlignment::Center,
                              ui::Font::named(AppPalette::systemFontNameRegular(), 10), ui::Color::gray());
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{l1_, syncButton_, l2_, syncTime_})
        area->addSubview(v);
    syncTime_->setAdjustsFontSizeToFitWidth(true);
    // Fills in the time right away, which needs the label made above; no timer is involved, hence
    // nullptr.
    timerFunc(nullptr);
    // The callback uses this directly, so it must not run once the screen is destroyed.
    HomeFigures::followSync(this, [this] { syncTime_->setText(HomeFigures::lastSyncText()); });
    toolbar_->setItems({ui::BarButtonItem::flexibleSpace(), ui::BarButtonItem::withCustomView(area),
                        ui::BarButtonItem::flexibleSpace()});
    view()->addSubview(toolbar_);
}

// Lays a grid of three rows by two columns over the tiles. The tag is 2 * row + side, so the right
// tile of the middle row is 3, Budget. The same number indexes kCaptions, buttons_ and the list in
// tileScreen, and it has to match what tileRow puts on the left and right of that row.
void HomeViewController9::buildTileButtons() {
    static const char* const kCaptions[] = {"Expenses", "Bills", "Income", "Budget", "Accounts", "Payees"};
    const Sizes s = sizes();
    const double half = static_cast<int>(s.width) / 2;
    for (int row = 0; row < 3; ++row) {
        for (int side = 0; side < 2; ++side) {
            const int tag = 2 * row + side;
            // With a half width of 187 and rows 60 high, the button with tag 3 starts at x 187 and
            // y 24 + 60 = 84. The 24 is the height of the first section's header.
            auto button = std::make_shared<ui::Button>(
                ui::ButtonType::Custom, ui::Rect{side * half, 24 + row * s.tileRowHeight, half, s.tileRowHeight});
            button->setBackgroundColor(ui::Color::clear());
            button->setTag(tag);
            // The button shows no text of its own, the tile's caption being drawn by the cell
            // beneath, so the name is given for accessibility.
            button->setAccessibilityLabel(L(kCaptions[tag]));
            // The tag is captured by value, because the loop variable is gone by the time of a
            // tap.
            button->addTarget([this, tag](ui::Control&) { menuButtonTouched(tag); });
            view()->addSubview(button);
            buttons_[tag] = button;
        }
    }
}

// ---- Appearing and refreshing ----

void HomeViewController9::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // push empties the title, so it is set again whenever the screen comes back.
    setTitle(L("Brivane"));
    myTableView_->reloadData();
    const int page =
        fnd::intFromText(Utilities::getSingleValueFromSql("SELECT startPage FROM Settings;", "Couldn't get startPage"));
    // Cleared before the start page is tried, since openStartPage may set it.
    curViewController_.reset();
    if (!startPageDone_) {
        // Set before opening, so that coming back from the start page does not open it again. A
        // page outside 1 to 8, or a screen that cannot be made, gives null, and the home screen is
        // refreshed as usual.
        startPageDone_ = true;
        if (openStartPage(page)) return;  // the refresh runs when the user comes back
    }
    refresh();
}

void HomeViewController9::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // The bar belongs to the navigation controller and is shared with the pushed screens, so the
    // shadow hidden in viewDidLoad is turned on again for them.
    if (auto* nav = navigationController()) nav->navigationBar().setShadowHidden(false);
}

// The budget setting decides between two screens. Both the Budget tile and start page 6 come
// through here, so they open the same one.
std::shared_ptr<ui::ViewController> HomeViewController9::openBudgetScreen() {
    return ScreenCatalogue::open(HomeFigures::showsMonthlyBudgetView() ? "CategoryEditControllerMonthly"
                                                                       : "CategoryEditController");
}

// Returns the screen it has opened, or null to tell viewWillAppear to carry on with the home
// screen.
std::shared_ptr<ui::ViewController> HomeViewController9::openStartPage(int page) {
    std::shared_ptr<ui::ViewController> screen;
    switch (page) {
        case 1:
            screen = ScreenCatalogue::open("ExpenseViewController");
            break;
        case 2:
            screen = ScreenCatalogue::open("SummaryViewController");
            break;
        case 3:
            screen = ScreenCatalogue::open("BillsViewController");
            break;
        case 4:
            screen = ScreenCatalogue::open("AccountViewController2");
            break;
        case 5:
            screen = ScreenCatalogue::open("FrontViewController");
            break;
        case 6:
            screen = openBudgetScreen();
            break;
        case 7:
            screen = ScreenCatalogue::open("OneTimeIncomeViewController");
            break;
        case 8:
            screen = ScreenCatalogue::open("ExpenseAddViewController");
            break;
        default:
            return nullptr;
    }
    if (!screen) return nullptr;
    // Page 8 appears without animation, the other pages with it.
    push(screen, page != 8);
    // The summary is not recorded as the current screen, here or when it is chosen from the menu.
    if (page != 2) curViewController_ = screen;
    return screen;
}

// Runs when the home screen itself stays in front, so no other screen counts as current.
// updateTitleView covers the gauge and, through updateCharts, the chart as well.
void HomeViewController9::refresh() {
    curViewController_.reset();
    updateTitleView();
    showSyncBar(HomeFigures::isInAGroup());
}

void HomeViewController9::showSyncBar(bool shown) {
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{l1_, l2_, syncTime_, syncButton_})
        v->setHidden(!shown);
    // Disabled as well as hidden, so that no sync can be started from here outside a group.
    syncButton_->setEnabled(shown);
}

void HomeViewController9::updateSection(int section) {
    // Every code but 2 makes the chart out of date, even while the view is not loaded. Code 2
    // stands for the bills, which are not among the sums showMonthlyTrend draws.
    if (section != 2) chartsFresh_ = false;
    // Only code 0 refreshes at once. After code 1, for example, the tiles, the gauge and the chart
    // wait for the next viewWillAppear that gets as far as refresh.
    if (section != 0 || !isViewLoaded()) return;
    myTableView_->reloadData();
    updateTitleView();
    timerFunc(nullptr);
}

// Writes the gauge's values into the held cell without reloading the table, then brings the chart
// up to date. viewDidLoad must have run, because homeViewCellRPV_ is used unchecked.
void HomeViewController9::updateTitleView() {
    const HomeFigures::Gauge gauge = HomeFigures::gauge();
    homeViewCellRPV_->setAvailAmount(gauge.amountText);
    homeViewCellRPV_->setProgress(gauge.fraction);
    homeViewCellRPV_->setAvailCaption(gauge.availCaption);
    homeViewCellRPV_->setProgressCaption(gauge.progressCaption);
    updateCharts();
}

void HomeViewController9::updateCharts() {
    // Coming back to the home screen without a change in the figures skips the queries and the
    // page load.
    if (!chartsFresh_) showMonthlyTrend();
    chartsFresh_ = true;
}

// A tap on the chart's heading redraws it whatever chartsFresh_ says. The button exists by then,
// since it is the one that calls this.
void HomeViewController9::chartSelectionChanged() {
    chartButtonCF_->setTitleColor(ui::Color::black());
    showMonthlyTrend();
}

// ---- The trend chart ----

double HomeViewController9::trendCycleTotal(const char* table, const std::string& start, const std::string& end) const {
    // The two arguments hold SQL expressions rather than dates. Wrapped as fragments they become
    // part of the statement.
    const fnd::SqlFragment from(start), to(end);
    // Turned into a std::string so that the characters are compared and not the pointers. Any name
    // other than Expense gets the Income query, which has no detail filter.
    if (std::string(table) == "Expense")
        return HomeFigures::sum(
            fnd::sql("select sum(amount) from Expense WHERE isDetailEntry = 'Y' and date >= %@ and date <= %@;", from,
                     to),
            "Couldn't get exp for trend graph");
    return HomeFigures::sum(fnd::sql("select sum(amount) from Income WHERE date >= %@ and date <= %@;", from, to),
                            "Couldn't get income for trend graph");
}

void HomeViewController9::showMonthlyTrend() {
    auto page = HtmlTemplate::read("Line_Home");
    // Without a template or a web view this ends before any query is run, and the page already
    // shown stays.
    if (!page || !webView_) return;
    const bool monthly = AppCycle::getAppCycle() == 0;
    std::string rows;
    // Six cycles, oldest first; 0 is the current one.
    for (int n = -5; n <= 0; ++n) {
        const auto startSql = AppCycle::getCycleStartSQL(n), endSql = AppCycle::getCycleEndSQL(n);
        double expense = 0, budget = 0, income = 0;
        std::string start;
        // A cycle without both bounds keeps its row, with zero for all three sums, so the chart
        // still gets six rows.
        if (startSql && endSql) {
            expense = trendCycleTotal("Expense", *startSql, *endSql);
            // cycleBudget takes the bounds as text, so the expressions are evaluated once more on
            // their own. The start is also needed for the caption below.
            start = Utilities::getSingleValueFromSql(fnd::sql("SELECT %@;", fnd::SqlFragment(*startSql)),
                                                     "Couldn't get start date");
            const std::string end = Utilities::getSingleValueFromSql(fnd::sql("SELECT %@;", fnd::SqlFragment(*endSql)),
                                                                     "Couldn't get start date");
            budget = HomeFigures::cycleBudget(start, end);
            income = trendCycleTotal("Income", *startSql, *endSql);
        }
        // Monthly cycles are captioned with their month, all others with the date on which they
        // start.
        const std::string caption = monthly ? Utilities::getMonthAsMMMYY(n) : Utilities::getDDLLLFromDate(start);
        rows += HomeFigures::trendRow(caption, budget, expense, income);
    }
    const Sizes s = sizes();
    // Outside a navigation controller the width from the layout measures is used.
    const double navWidth = navigationController() ? navigationController()->view()->bounds().width : s.width;
    HtmlTemplate::replace(*page, "TREND_GRAPH_CHART_DATA", rows);
    // The padding is taken off on both sides: a width of 375 with a padding of 15 gives 375 - 30 =
    // 345. The page gets whole numbers, so fractions are cut off.
    HtmlTemplate::replace(*page, "CHART_WIDTH", fnd::format("%d", static_cast<int>(navWidth - 2 * s.chartLeftPadding)));
    HtmlTemplate::replace(*page, "LEFT_PADDING", fnd::format("%d", static_cast<int>(s.chartLeftPadding)));
    HtmlTemplate::replace(*page, "CHART_HEIGHT", fnd::format("%d", static_cast<int>(webView_->frame().height - 5)));
    webView_->loadHTMLString(*page, HtmlTemplate::baseURL());
}

void HomeViewController9::webViewDidStartLoad(ui::WebView& webView) {
    Utilities::showLoadingIndicatorLabel("Loading", webView);
}

void HomeViewController9::webViewDidFinishLoad(ui::WebView&) { Utilities::hideLoadingIndicators(); }

// ---- Opening screens ----

void HomeViewController9::push(const std::shared_ptr<ui::ViewController>& screen, bool animated) {
    auto* nav = navigationController();
    // Callers hand over the result of ScreenCatalogue::open unchecked; a null screen ends here,
    // before the title is emptied.
    if (!screen || !nav) return;
    setTitle("");
    nav->pushViewController(screen, animated);
}

void HomeViewController9::menuButtonTouched(int tag) {
    push(tag == 3 ? openBudgetScreen() : ScreenCatalogue::open(tileScreen(tag)));
}

void HomeViewController9::searchButtonPressed() { push(ScreenCatalogue::open("SearchExpenceViewController")); }

// Opens the screen chosen in the side menu by its title. The titles are compared as fixed English
// text and not through L(), so the caller must pass them untranslated. A title that is not listed
// only leads back to the home screen and closes the menu.
void HomeViewController9::userDidSwitchToControllerAtIndexPath(const std::string& title) {
    auto* nav = navigationController();
    if (!nav) return;
    // Emptying the stack first puts the new screen directly on top of the home screen, so going
    // back leads home and not to an earlier choice. No animation here, as the push that follows
    // has its own.
    nav->popToRootViewController(false);
    std::string name;
    if (title == "Quick Summary") name = "SummaryViewController";
    if (title == "Forecast") name = "ForecastVC";
    if (title == "Settings") name = "SettingsViewController2";
    if (title == "PDF/CSV Reports") name = "ExportViewController2";
    if (title == "Trend & Lookback") name = "FrontViewController";
    if (!name.empty()) {
        auto screen = ScreenCatalogue::open(name);
        // The cast gives null for a screen that does not implement ReturnsToMenu. Even one that
        // does gets the flag only under these two titles.
        if (auto* menuScreen = dynamic_cast<ReturnsToMenu*>(screen.get());
            menuScreen && (title == "PDF/CSV Reports" || title == "Trend & Lookback"))
            menuScreen->setReturnToMenu(true);
        nav->pushViewController(screen, true);
        if (title == "Trend & Lookback") curViewController_ = screen;
    }
    // Runs for every title, so the menu closes even when no screen was pushed.
    if (auto* reveal = revealViewController()) reveal->setFrontViewPosition(ui::FrontViewPosition::Left, true);
}

// ---- Family Sync ----

void HomeViewController9::syncButtonPressed() {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Reads the sync time again two seconds after the press, apart from the followSync callback.
    // The weak pointer lets the timer fire harmlessly if the screen has been closed meanwhile.
    nsTimer_ = fnd::RunLoop::main().scheduleTimer(2.0, false, [weak](fnd::Timer& timer) {
        if (auto self = std::static_pointer_cast<HomeViewController9>(weak.lock())) self->timerFunc(&timer);
    });
    DbSync::syncNow();
}

void HomeViewController9::timerFunc(fnd::Timer*) {
    // The argument is unused, so the method also serves as a plain refresh of the time when called
    // with nullptr.
    syncTime_->setText(HomeFigures::lastSyncText());
    nsTimer_.reset();
}

// ---- The table ----

int HomeViewController9::tableViewNumberOfRowsInSection(ui::TableView&, int section) { return section == 0 ? 3 : 1; }

double HomeViewController9::tableViewHeightForRow(ui::TableView&, ui::IndexPath ip) {
    const Sizes s = sizes();
    // The tile height is also what the button frames and the vertical line are computed from;
    // another value here would shift the tiles under their buttons.
    return ip.section == 0 ? s.tileRowHeight : ip.section == 1 ? s.gaugeRowHeight : s.chartRowHeight;
}

double HomeViewController9::tableViewHeightForHeaderInSection(ui::TableView&, int section) {
    // The 24 of the first section is repeated as the top offset of the buttons and the vertical
    // line, so they have to change together.
    return section == 0 ? 24 : section == 1 ? 0 : 25;
}

std::shared_ptr<ui::View> HomeViewController9::tableViewViewForHeaderInSection(ui::TableView& table, int section) {
    const double width = static_cast<int>(sizes().width);
    auto header = std::make_shared<ui::View>(ui::Rect{0, 0, width, 34});
    if (section == 0) {
        // Centred with integer division: a width of 375 gives 75 / 2 = 37 for the left edge.
        auto title = std::make_shared<ui::Label>(
            ui::Rect{static_cast<double>(static_cast<int>(width - 300) / 2), 3, 300, 18}, AppCycle::getCycleTitle(0));
        title->setTextAlignment(ui::TextAlignment::Center);
        title->setFont(ui::Font::named(AppPalette::systemFontNameMedium(), 15));
        header->addSubview(title);
        header->addSubview(separatorLine({15, 24.5, width - 30, 0.5}));
        header->setBackgroundColor(ui::Color::whiteColor());
    } else if (section == 2) {
        header->addSubview(separatorLine({15, 0, table.frame().width - 30, 0.5}));
        // The button is made once and kept, while the header around it is new on each call; it is
        // added to the current header below.
        if (!chartButtonCF_) {
            chartButtonCF_ = std::make_shared<ui::Button>(ui::ButtonType::Custom);
            chartButtonCF_->setTitle(L("Cash Flow"));
            chartButtonCF_->setFont(ui::Font::named(AppPalette::systemFontNameMedium(), 15));
            chartButtonCF_->setTitleColor(ui::Color::black());
            chartButtonCF_->setContentAlignment(ui::TextAlignment::Center);
            chartButtonCF_->addTarget([this](ui::Control&) { chartSelectionChanged(); });
        }
        chartButtonCF_->setFrame({static_cast<double>(static_cast<int>(width - 140) / 2), 4, 140, 30});
        header->addSubview(chartButtonCF_);
    }
    return header;
}

ui::TableViewCellPtr HomeViewController9::tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) {
    if (ip.section == 0) return tileRow(table, ip.row);
    if (ip.section == 1) {
        homeViewCellRPV_->setSelectionStyle(ui::SelectionStyle::None);
        homeViewCellRPV_->setAccessoryType(ui::AccessoryType::None);
        // The same object on every call, already filled by updateTitleView, so a reload of the
        // table does not lose the gauge's values.
        return homeViewCellRPV_;
    }
    return chartCell(table);
}

// Fetches the figures of both tiles of a row and writes them into one cell. The left tile belongs
// to the button with tag 2 * row, the right one to the tag after it.
ui::TableViewCellPtr HomeViewController9::tileRow(ui::TableView& table, int row) {
    auto cell = std::dynamic_pointer_cast<HomeViewCell9>(table.dequeueReusableCell("HomeViewCell9"));
    if (!cell) cell = std::make_shared<HomeViewCell9>("HomeViewCell9");
    cell->setSelectionStyle(ui::SelectionStyle::None);
    Tile left, right;
    switch (row) {
        case 0:
            left = {L("Expenses"), figureText(HomeViewCache::getExpenseTotal()), "DBWallet.png", 3, ""};
            // Only the caption depends on the kind of cycle; the figure and the second line come
            // from the same calls either way.
            right = {AppCycle::getAppCycle() == 0 ? L("Bills") : L("Monthly Bills"),
                     figureText(HomeFigures::billsTotal()), "DBCal.png", 0, HomeFigures::billsLine()};
            break;
        case 1: {
            // One call gives both the amount and the second line, so the two belong together.
            const HomeFigures::BudgetFigure budget = HomeFigures::budget();
            left = {L("Income"), figureText(HomeViewCache::getIncomeTotal()), "DBMoneyBag.png", 2, ""};
            right = {L("Budget"), figureText(budget.amount), "DBFolder.png", 1, budget.secondLine};
            break;
        }
        // Row 2, the last of the three. Payees has no figure, so its text is empty.
        default:
            left = {L("Accounts"), figureText(AccountBalanceCache::getAccountTotal()), "DBCheckBook.png", 4,
                    HomeFigures::accountsLine()};
            right = {L("Payees"), "", "DBGroup.png", 2, ""};
            break;
    }
    fillTile(left, *cell->label1, *cell->label2, *cell->label4, *cell->imageView2);
    fillTile(right, *cell->label11, *cell->label22, *cell->label44, *cell->imageView22);
    // Set on every row and not just on the last, because a reused cell may still carry the value
    // from row 2.
    cell->setPushDownLabel11(row == 2);
    cell->setSeparatorInset({0, 15, 0, 15});
    return cell;
}

ui::TableViewCellPtr HomeViewController9::chartCell(ui::TableView& table) {
    auto cell = table.dequeueReusableCell("WebviewCellHome");
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "WebviewCellHome");
        cell->setFrame({0, 0, sizes().width, 269});
        cell->setSelectionStyle(ui::SelectionStyle::None);
        cell->contentView()->setBackgroundColor(ui::Color::whiteColor());
    }
    // Outside the branch above, so that a reused cell gets the web view too. The page already
    // loaded stays with webView_, whichever cell holds it.
    cell->contentView()->addSubview(webView_);
    return cell;
}
