/*
 * Drives a list of one budget cycle's entries, grouped into sections that fold, with a title that
 * steps between cycles and a toolbar that switches the sort order. The cycle shown is
 * displayMonth, an offset that starts at the current cycle. A change of cycle goes through
 * updateView(), which loads the entries before it writes the labels and reloads the table.
 * Captions, totals and entry counts come from hooks such as sectionCaption() and entriesIn(),
 * while the sort order and the open sections live in state().
 */
#include "Classes/entry/MonthlyListController.h"

#include "Classes/core/BVAppSettings.h"
#include "Classes/core/Utilities.h"
#include "Classes/entry/ListCycle.h"
#include "Classes/entry/ScreenLook.h"
#include "Classes/entry/SectionHeader.h"
#include "Classes/entry/iOS7Theme.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

namespace {

std::shared_ptr<ui::BarButtonItem> toolbarIcon(const std::optional<ui::Image>& image, const std::string& label,
                                               std::function<void()> action) {
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{0, 0, 30, 30});
    // Without an image the button still works and keeps its accessibility label, so a missing icon
    // does not stop the toolbar from being built.
    if (image) button->setBackgroundImage(*image);
    button->setAccessibilityLabel(label);
    button->addTarget([action = std::move(action)](ui::View&) { action(); });
    return ui::BarButtonItem::withCustomView(button);
}

}  // namespace

void MonthlyListController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    displayMonth = ListCycle::currentOffset();
    cycleTotal_ = 0;

    titleView_ = std::make_shared<BudgetNavBarView>(ui::Rect{69, 0, 182, 44});
    titleView_->prevButton()->addTarget([this](ui::View&) { leftButtonPressed(); });
    titleView_->nextButton()->addTarget([this](ui::View&) { rightButtonPressed(); });
    navigationItem().setTitleView(titleView_);
    navigationItem().setRightBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::SystemItem::Add, [this](ui::BarButtonItem&) { addButtonPressed(); }));

    // On a tablet the navigation controller's view gives the size, and adjustDisplay() lays table
    // and toolbar out again when the screen appears.
    const ui::Rect base =
        ui::Device::isTablet() && navigationController() ? navigationController()->view()->bounds() : view()->bounds();
    toolbar_ = std::make_shared<ui::Toolbar>(ui::Rect{base.x, 0, base.width, 44});
    const double toolbarHeight = toolbar_->frame().height;
    const double screenHeight = ui::Device::screenSize().height;
    toolbar_->setFrame({base.x, base.y + base.height - (screenHeight == 812 ? 152 : 108), base.width, toolbarHeight});
    // On a phone this equals the offset used for the toolbar above, so the table ends where the
    // toolbar begins: 2 * 44 + 20 = 108, or 2 * 44 + 64 = 152 on a screen 812 high. Change both
    // together, or a gap or an overlap appears.
    const double less = 2 * toolbarHeight + (ui::Device::isTablet() ? 0 : screenHeight == 812 ? 64 : 20);
    myTableView_ = std::make_shared<ui::TableView>(ui::Rect{base.x, base.y, base.width, base.height - less});
    myTableView_->setDataSource(this);
    myTableView_->setDelegate(this);
    // Both follow the view's width when a frame resizes it (the tablet's detail pane).
    myTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    toolbar_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    view()->addSubview(myTableView_);

    sortControl_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{L("By Category"), L("By Date")},
                                                          ui::Rect{0, 0, 190, 30});
    sortControl_->setOutletName("sortOrder");
    // The stored order is selected before the handler is attached, so restoring it cannot run
    // sortOrderChanged() while the screen is still loading.
    sortControl_->setSelectedSegmentIndex(state().sortOrder);
    sortControl_->addTarget([this](ui::View&) { sortOrderChanged(); }, ui::ControlEvent::ValueChanged);
    toolbar_->setItems({toolbarIcon(iOS7Theme::getRecurringIcon(), L("Recurring"), [this] { searchButtonPressed(); }),
                        ui::BarButtonItem::flexibleSpace(), ui::BarButtonItem::withCustomView(sortControl_),
                        ui::BarButtonItem::flexibleSpace(),
                        toolbarIcon(iOS7Theme::getPieChartIcon(), L("Chart"), [this] { chartButtonPressed(); })});
    view()->addSubview(toolbar_);
}

void MonthlyListController::viewWillAppear(bool) {
    // Set on every appearance, because pushClearingTitle() blanks the title when another screen is
    // opened from here. The entries are read again too, so edits made on that screen show up on
    // return.
    navigationItem().setTitle(screenTitle());
    BVAppSettings::setScreenMajor(1);
    updateView();
    adjustDisplay();
}

bool MonthlyListController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void MonthlyListController::updateView() {
    // Must come first: the total label and the table's callbacks below read what was loaded for
    // displayMonth.
    setUpItems(displayMonth);
    titleView_->label()->setText(Utilities::getMonthAsMMMYYYY(displayMonth));
    titleView_->label2()->setText(BVAppSettings::getPrintStringForAmount(cycleTotal_));
    myTableView_->reloadData();
}

void MonthlyListController::leftButtonPressed() {
    // At the limit the tap is ignored and nothing is loaded again.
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
    // Anything but the second segment, including no selection, counts as 0, by category. The cycle
    // stays the same, so the title labels are not rewritten.
    state().sortOrder = sortControl_->selectedSegmentIndex() == 1 ? 1 : 0;
    setUpItems(displayMonth);
    myTableView_->reloadData();
}

void MonthlyListController::expandButtonPressed(int section) {
    // Sections are remembered by index, not by what they show. Only the table is reloaded, since
    // folding changes no entries.
    state().expanded.toggle(section);
    myTableView_->reloadData();
}

void MonthlyListController::adjustDisplay() {
    if (!ui::Device::isTablet() || !myTableView_) return;
    // Reloads only when the table's frame really changed, which spares a second reload right after
    // updateView().
    if (ScreenLook::placeTableAboveToolbar(*this, *myTableView_, *toolbar_)) myTableView_->reloadData();
}

void MonthlyListController::pushClearingTitle(const std::shared_ptr<ui::ViewController>& screen) {
    // Checked before the title is cleared, so that a failed open does not leave this screen
    // without its title.
    if (!screen || !navigationController()) return;
    navigationItem().setTitle("");
    navigationController()->pushViewController(screen, true);
}

// An empty cycle still reports one section, whose header carries the empty caption.
int MonthlyListController::numberOfSectionsInTableView(ui::TableView&) { return std::max(1, sectionCount()); }

int MonthlyListController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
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
    const bool none = sectionCount() == 0;
    return SectionHeader::make(t.bounds().width, tableViewHeightForHeaderInSection(t, section), section,
                               isExpanded(section), none ? emptyCaption() : sectionCaption(section),
                               none ? 0 : sectionTotal(section), [this, section] { expandButtonPressed(section); })
        .view;
}
