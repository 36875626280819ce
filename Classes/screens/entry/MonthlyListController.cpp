/*
 * Runs a list screen whose data comes from the deriving class: a step to another cycle or a new
 * sort order calls setUpItems, and the table is then reloaded from the section answers. Loading
 * the view picks the current cycle and builds the controls, and each appearance reads the entries
 * again. The sort order and open sections live in state(), outside the instance, so a new screen
 * starts with the last ones used. Section headers do the opening and closing, and a cycle without
 * entries still gets one header.
 */
#include "Classes/screens/entry/MonthlyListController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/ListCycle.h"
#include "Classes/screens/entry/SectionHeader.h"
#include "Classes/screens/home/MonthChartScreen.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/iOS7Theme.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

void MonthlyListController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    // This replaces a displayMonth set before the view loads. The entries are not read here but in
    // viewWillAppear, which follows.
    displayMonth = ListCycle::currentOffset();
    cycleTotal_ = 0;

    titleView_ = ScreenLook::showMonthTitle(
        *this, [this] { leftButtonPressed(); }, [this] { rightButtonPressed(); }, [this] { addButtonPressed(); });

    // On a tablet the first frames are worked out from the navigation controller's view;
    // adjustDisplay fits them again when the view is laid out.
    const ui::Rect base =
        ui::Device::isTablet() && navigationController() ? navigationController()->view()->bounds() : view()->bounds();
    // The toolbar is made before its place is known because listFramesIn needs its height; the
    // final frame follows two lines down.
    toolbar_ = std::make_shared<ui::Toolbar>(ui::Rect{base.x, 0, base.width, 44});
    const auto frames = ScreenLook::listFramesIn(base, toolbar_->frame().height);
    toolbar_->setFrame(frames.toolbar);
    myTableView_ = std::make_shared<ui::TableView>(frames.table);
    myTableView_->setDataSource(this);
    myTableView_->setDelegate(this);
    // Both follow the view's width when a frame resizes it (the tablet's detail pane).
    myTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    toolbar_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    view()->addSubview(myTableView_);

    sortControl_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{L("By Category"), L("By Date")},
                                                          ui::Rect{0, 0, 190, 30});
    sortControl_->setOutletName("sortOrder");
    // The control is set from the kept state, so it agrees with the grouping that the first
    // setUpItems uses.
    sortControl_->setSelectedSegmentIndex(state().sortOrder);
    sortControl_->addTarget([this](ui::View&) { sortOrderChanged(); }, ui::ControlEvent::ValueChanged);
    toolbar_->setItems(
        {ScreenLook::toolbarIcon(iOS7Theme::getRecurringIcon(), L("Recurring"), [this] { searchButtonPressed(); }),
         ui::BarButtonItem::flexibleSpace(), ui::BarButtonItem::withCustomView(sortControl_),
         ui::BarButtonItem::flexibleSpace(),
         ScreenLook::toolbarIcon(iOS7Theme::getPieChartIcon(), L("Chart"), [this] { chartButtonPressed(); })});
    view()->addSubview(toolbar_);
}

void MonthlyListController::viewWillAppear(bool) {
    // The title has to be set at each appearance, since pushClearingTitle empties it when another
    // screen goes on top.
    navigationItem().setTitle(screenTitle());
    BVAppSettings::setScreenMajor(1);
    updateView();
    adjustDisplay();
}

bool MonthlyListController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void MonthlyListController::updateView() {
    // The read comes first: the title below shows the cycleTotal_ it leaves, and the reload asks
    // for the sections it filled.
    setUpItems(displayMonth);
    titleView_->label()->setText(Utilities::getMonthAsMMMYYYY(displayMonth));
    titleView_->label2()->setText(BVAppSettings::getPrintStringForAmount(cycleTotal_));
    myTableView_->reloadData();
}

void MonthlyListController::leftButtonPressed() {
    // At the earliest offset, -60, the press does nothing and the entries are not read again.
    if (!ListCycle::canStepBack(displayMonth)) return;
    --displayMonth;
    updateView();
}

void MonthlyListController::rightButtonPressed() {
    if (!ListCycle::canStepForward(displayMonth)) return;
    ++displayMonth;
    updateView();
}

void MonthlyListController::sortOrderChanged() {
    // Any selection other than segment 1, including none, counts as 0, by category.
    state().sortOrder = sortControl_->selectedSegmentIndex() == 1 ? 1 : 0;
    // Another order regroups the same cycle, so the sections are read again while the month and
    // total in the title stay as they are.
    setUpItems(displayMonth);
    myTableView_->reloadData();
}

void MonthlyListController::expandButtonPressed(int section) {
    // Open sections are remembered by their number, not by the category or date they show. The
    // reload then asks for the row count again, which is 0 for a closed section.
    state().expanded.toggle(section);
    myTableView_->reloadData();
}

void MonthlyListController::adjustDisplay() {
    if (!ui::Device::isTablet() || !myTableView_) return;
    // The reload is needed because section headers are built to the table's width. It runs just
    // when the placing call returns true, as this method is called on every layout pass.
    if (ScreenLook::placeTableAboveToolbar(*this, *myTableView_, *toolbar_)) myTableView_->reloadData();
}

void MonthlyListController::pushClearingTitle(const std::shared_ptr<ui::ViewController>& screen) {
    // Both checks come before the title is cleared, so a screen that could not be opened leaves
    // the list's title in place.
    if (!screen || !navigationController()) return;
    navigationItem().setTitle("");
    navigationController()->pushViewController(screen, true);
}

void MonthlyListController::pushChartOfShownCycle(const std::string& chartScreen) {
    const auto chart = ScreenCatalogue::open<MonthChartScreen>(chartScreen);
    // The chart gets its month before it is pushed. A null chart is passed on, and
    // pushClearingTitle ignores it.
    if (chart) chart->openAt(displayMonth);
    pushClearingTitle(chart);
}

// A cycle without entries reports one section, so that there is a header to carry emptyCaption.
int MonthlyListController::numberOfSectionsInTableView(ui::TableView&) { return std::max(1, sectionCount()); }

int MonthlyListController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    // The first test covers the stand-alone header of an empty cycle: section 0 may be marked open
    // from another cycle, but entriesIn must not be asked about it.
    if (section >= sectionCount() || !isExpanded(section)) return 0;
    return entriesIn(section);
}

double MonthlyListController::tableViewHeightForRow(ui::TableView&, ui::IndexPath) {
    return ui::Device::isTablet() ? 45 : 40;
}

double MonthlyListController::tableViewHeightForHeaderInSection(ui::TableView&, int section) {
    if (ui::Device::isTablet()) return 45;
    return isExpanded(section) ? 32 : 40;
}

std::shared_ptr<ui::View> MonthlyListController::tableViewViewForHeaderInSection(ui::TableView& t, int section) {
    // With no sections read, sectionCaption and sectionTotal are not called, since they would have
    // no section 0 to answer for.
    const bool none = sectionCount() == 0;
    return SectionHeader::make(t.bounds().width, tableViewHeightForHeaderInSection(t, section), section,
                               isExpanded(section), none ? emptyCaption() : sectionCaption(section),
                               none ? 0 : sectionTotal(section), [this, section] { expandButtonPressed(section); })
        .view;
}
