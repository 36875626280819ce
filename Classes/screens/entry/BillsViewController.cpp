/*
 * Shows one month of bills, either as a calendar with marked days or as a list in unpaid and paid
 * sections. displayMonth, counted from the current month, selects the bills, and setUpItems reads
 * them into items_ together with the two totals; the list, the calendar's day table and the title
 * all draw from that one reading. The arrows move displayMonth and the calendar's logic together
 * and then call showMonth. The view choice, open sections, slide direction and totals sit in a
 * static state, so they outlast the screen.
 */
#include "Classes/screens/entry/BillsViewController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BillValue.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/BillCell.h"
#include "Classes/screens/entry/BillFormRequest.h"
#include "Classes/screens/entry/SectionHeader.h"
#include "Classes/screens/entry/TotalNote.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/iOS7Theme.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

namespace {

constexpr double kFirstLoadRoom = 350;  // points the first load fills with open sections
constexpr double kRowRoom = 40;

// Reads one row and adds the name, which takes a second query per bill. payeeKey is a key of Payee
// for an expense and of Account for a transfer, so the type decides which table is asked.
Bill readBill(const fnd::SqlStatement& row) {
    Bill bill = RecordRows::bill(row);
    bill.payeeName =
        bill.billType == 0
            ? Utilities::getSingleValueFromSql(fnd::sql("SELECT name FROM Payee WHERE key = %d;", bill.payeeKey),
                                               "Couldn't get Payee name")
            : Utilities::getSingleValueFromSql(fnd::sql("SELECT name FROM Account WHERE key = %d;", bill.payeeKey),
                                               "Couldn't get Account name");
    return bill;
}

}  // namespace

// Made on first use and shared by every instance of the screen, so a newly opened one finds the
// view choice and the open sections as the last one left them.
BillsViewController::State& BillsViewController::state() {
    static State state;
    return state;
}

BillsViewController::BillsViewController() { items_.reserve(8); }

void BillsViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    if (auto* nav = navigationController()) nav->navigationBar().setTranslucent(false);
    // The calendar logic is made anew below, so the month offset has to start from zero with it.
    displayMonth = 0;

    titleView_ = ScreenLook::showMonthTitle(
        *this, [this] { leftButtonPressed(); }, [this] { rightButtonPressed(); }, [this] { addButtonPressed(); });

    const ui::Rect base =
        ui::Device::isTablet() && navigationController() ? navigationController()->view()->bounds() : view()->bounds();
    ZelDate::reInitialize();
    logic_ = std::make_shared<ZelLogic>();
    zelView_ = std::make_shared<ZelView>(base, this, logic_);
    zelView_->setOutletName("calendar");
    zelView_->setAutoresizingMask(ui::FlexibleWidth);  // a tablet's pane may be narrower than the frame
    billCalendarViewDataSource_.owner = this;
    zelView_->tableView()->setDataSource(&billCalendarViewDataSource_);
    zelView_->tableView()->setDelegate(&billCalendarViewDataSource_);
    // Must be set before sortOrderChanged runs at the end, since in list view that call already
    // reads the month and opens the first sections.
    state().billsFirstLoad = true;

    toolbar_ = std::make_shared<ui::Toolbar>(ui::Rect{base.x, 0, base.width, 44});
    // The toolbar is first made only to have a height to hand over; its real place comes back with
    // the table's frame.
    const auto frames = ScreenLook::listFramesIn(base, toolbar_->frame().height);
    toolbar_->setFrame(frames.toolbar);
    toolbar_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    myTableView_ = std::make_shared<ui::TableView>(frames.table);
    myTableView_->setDataSource(this);
    myTableView_->setDelegate(this);
    myTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

    sortOrder_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{L("Calendar"), L("List")},
                                                        ui::Rect{0, 0, 190, 30});
    sortOrder_->setOutletName("sortOrder");
    // The remembered choice is set before the target is attached; the call to sortOrderChanged at
    // the end then puts the matching view on screen.
    sortOrder_->setSelectedSegmentIndex(state().billsViewChoice);
    sortOrder_->addTarget([this](ui::View&) { sortOrderChanged(); }, ui::ControlEvent::ValueChanged);
    settingsBarButton_ =
        ScreenLook::toolbarIcon(iOS7Theme::getSettingsIcon(), L("Bill Reminders"), [this] { settingsButtonPressed(); });
    toolbar_->setItems(
        {ScreenLook::toolbarIcon(iOS7Theme::getRecurringIcon(), L("Recurring"), [this] { recurButtonPressed(); }),
         ui::BarButtonItem::flexibleSpace(), ui::BarButtonItem::withCustomView(sortOrder_),
         ui::BarButtonItem::flexibleSpace(), settingsBarButton_});
    view()->addSubview(toolbar_);
    view()->setBackgroundColor(ui::Color::whiteColor());
    sortOrderChanged();
}

void BillsViewController::viewWillAppear(bool) {
    BVAppSettings::setScreenMajor(1);
    // Reads the month again on each appearance, so a bill saved or deleted in the form shows up on
    // return.
    showMonth();
    adjustDisplay();
}

bool BillsViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void BillsViewController::didReceiveMemoryWarning() { fnd::logf("BillsViewController: didReceiveMemoryWarning"); }

void BillsViewController::setUpItems(int month) {
    freeOldItems();
    State& s = state();
    s.billsPaidTotal = s.billsUnpaidTotal = HomeTotal{};
    // Both bounds go to the first of the month before counting months, because SQLite carries a
    // missing day such as 31 February over into March. With today 15 March and month -1, the range
    // starts on 1 February and ends a day before 1 March. Sorting by paid puts N before Y, which
    // the grouping below relies on.
    const std::string query = fnd::sql(
        "SELECT %@ FROM Bill B WHERE dueDate>=date('now', 'localtime', 'start of month', "
        "'%d months', 'start of month')  and dueDate <= date('now', 'localtime', 'start of month', '%d months', "
        "'start of month', '+1 months', '-1 day') ORDER BY paid, dueDate;",
        fnd::SqlFragment(RecordRows::kBillColumns), month, month);
    fnd::SqlStatement rows(Utilities::theDateBase(), query);
    while (rows.step()) {
        Bill bill = readBill(rows);
        // A new section starts where the paid flag changes, so there are at most two. It gets its
        // first bill in the same pass, which is why front() can be called on any section. In a
        // month with paid bills only, section 0 is the paid one.
        if (items_.empty() || items_.back().front().paid != bill.paid) {
            items_.emplace_back();
            items_.back().reserve(2);
        }
        // The totals follow today's exchange rates, not the home-currency amounts stored.
        (bill.paid ? s.billsPaidTotal : s.billsUnpaidTotal).add(BillValue::of(bill));
        // The bill is moved away here, so it has to be counted in the totals first.
        items_.back().push_back(std::move(bill));
    }
    // A failed read is only logged; the bills and totals gathered so far stay on show.
    if (rows.failed() || !rows.ok()) fnd::logf("Error in select statement %@ [%@].\n", query, rows.errorText());
    if (s.billsFirstLoad) applyFirstLoadExpansion();
}

// Opens the sections, in order, while their rows fit in the room of a first look.
void BillsViewController::applyFirstLoadExpansion() {
    State& s = state();
    s.billsFirstLoad = false;
    // Each header takes one row's room first. With two sections 270 points remain: 4 unpaid bills
    // use 160 and open, and the paid section then opens only if it has at most 2 bills, as 110 are
    // left.
    double room = kFirstLoadRoom - kRowRoom * static_cast<double>(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const double needed = kRowRoom * static_cast<double>(items_[i].size());
        if (needed > room) break;
        const int section = static_cast<int>(i);
        // The open sections outlast the screen, and a toggle would close one that is already open.
        if (!s.billsExpandedSections.contains(section)) s.billsExpandedSections.toggle(section);
        room -= needed;
    }
}

// Refreshes in place while a day is chosen and the calendar is at rest, keeping that day's list;
// otherwise the whole month is shown again. The day is selected last because its bills are picked
// from the items showLedger has just read.
void BillsViewController::updateView() {
    if (!titleView_) return;
    const auto chosen = zelView_->selectedDate();
    if (!chosen || zelView_->isSliding()) return showMonth();
    showLedger();
    zelView_->markTilesForDates(BillCalendarViewDataSource::dayMarks());
    didSelectDate(*chosen);
}

void BillsViewController::showLedger() {
    setUpItems(displayMonth);
    titleView_->label()->setText(Utilities::getMonthAsMMMYYYY(displayMonth));
    // A copy, since adding the unpaid bills to the stored total would falsify the paid section's
    // header.
    HomeTotal total = state().billsPaidTotal;
    total.add(state().billsUnpaidTotal);
    titleView_->label2()->setText(fnd::format("%@", BVAppSettings::getPrintStringForAmount(total.value())));
    myTableView_->setTableHeaderView(totalNote_.make(myTableView_->bounds().width, total));
    zelView_->tableView()->reloadData();
}

// Does nothing until viewDidLoad has made the title view, as the other views it uses are made
// there too.
void BillsViewController::showMonth() {
    if (!titleView_) return;
    showLedger();
    // A refresh asked while the calendar still slides (the home screen refreshing the screen it
    // shows as this one appears) leaves that slide to end where it goes: a second one over it
    // would draw two months at once.
    if (!zelView_->isSliding()) {
        // Without a change of month, as when the screen appears, the direction of the last move is
        // used again.
        if (state().billsSlideForward)
            zelView_->slideUp();
        else
            zelView_->slideDown();
    }
    zelView_->markTilesForDates(BillCalendarViewDataSource::dayMarks());
}

void BillsViewController::leftButtonPressed() {
    // A tap during a slide is dropped, so the month cannot change under a slide that is still
    // being drawn.
    if (zelView_->isSliding() || displayMonth <= kEarliestMonth) return;
    // The offset picks the bills and the logic picks the grid, so both must step together or the
    // calendar would show one month with the bills of another.
    --displayMonth;
    logic_->retreatToPreviousMonth();
    state().billsSlideForward = false;
    showMonth();
}

void BillsViewController::rightButtonPressed() {
    if (zelView_->isSliding() || displayMonth >= kLatestMonth) return;
    // The same pairing as for the left arrow, in the other direction.
    ++displayMonth;
    logic_->advanceToFollowingMonth();
    state().billsSlideForward = true;
    showMonth();
}

void BillsViewController::didSelectDate(ZelDate date) {
    if (!zelView_) return;  // the calendar selects a day while it is being made
    // Filters the month already in memory instead of querying again, so items_ must be up to date.
    billCalendarViewDataSource_.loadItemsWithDate(date.NSDate(), items_);
    zelView_->tableView()->reloadData();
}

void BillsViewController::sortOrderChanged() {
    // Only index 1 means the list; any other index, even one for no selection, falls back to the
    // calendar.
    state().billsViewChoice = sortOrder_->selectedSegmentIndex() == 1 ? 1 : 0;
    if (state().billsViewChoice == 1) {
        zelView_->removeFromSuperview();
        view()->addSubview(myTableView_);
        // The view just added lies on top of the toolbar, so the toolbar is raised again; the
        // calendar branch does the same.
        view()->bringSubviewToFront(toolbar_);
        setUpItems(displayMonth);
        myTableView_->reloadData();
    } else {
        myTableView_->removeFromSuperview();
        view()->addSubview(zelView_);
        view()->bringSubviewToFront(toolbar_);
    }
}

void BillsViewController::expandButtonPressed(int section) {
    // The whole table is reloaded, since opening a section changes its header's height on a phone
    // as well as its rows.
    state().billsExpandedSections.toggle(section);
    myTableView_->reloadData();
}

void BillsViewController::adjustDisplay() {
    if (!ui::Device::isTablet() || !zelView_) return;
    const ui::Rect b = view()->bounds();
    const ui::Rect z = zelView_->frame();
    // A calendar 320 wide in a pane 768 wide starts at 224. The frame is set only when it differs,
    // so repeated calls do not move anything.
    const ui::Rect centred{(b.width - z.width) / 2, b.y, z.width, z.height};
    if (z != centred) zelView_->setFrame(centred);
    if (ScreenLook::placeTableAboveToolbar(*this, *myTableView_, *toolbar_)) myTableView_->reloadData();
    // The last subview is the frontmost one.
    if (view()->subviews().back() != toolbar_) view()->bringSubviewToFront(toolbar_);
}

void BillsViewController::push(const std::shared_ptr<ui::ViewController>& screen) {
    // A null screen is ignored, so the callers can pass on what the catalogue returned without
    // checking it.
    if (screen && navigationController()) navigationController()->pushViewController(screen, true);
}

void BillsViewController::addButtonPressed() { push(BillFormRequest{}.open()); }

void BillsViewController::recurButtonPressed() { push(ScreenCatalogue::open("RecurringBillListViewController")); }

void BillsViewController::settingsButtonPressed() {
    auto options = ScreenCatalogue::open("BillReminderOptions");
    if (!options) return;
    if (!ui::Device::isTablet()) {
        push(options);
        return;
    }
    // Any earlier popover is closed without animation before the new one takes its place.
    if (popoverController_) popoverController_->dismissPopover(false);
    auto nav = ui::NavigationController::withRoot(options);
    nav->setContentSizeForViewInPopover({320, 416});
    popoverController_ = ui::PopoverController::make(nav);
    popoverController_->presentFromBarButtonItem(*settingsBarButton_, ui::ArrowDown);
}

void BillsViewController::openBill(ui::IndexPath ip) {
    if (ip.section < 0 || ip.section >= static_cast<int>(items_.size())) return;
    const auto& section = items_[static_cast<std::size_t>(ip.section)];
    if (ip.row < 0 || ip.row >= static_cast<int>(section.size())) return;
    // The request gets its own copy of the bill, so the form's changes reach the list only when
    // the month is read again.
    push(BillFormRequest{.bill = section[static_cast<std::size_t>(ip.row)], .recurringBill = std::nullopt}.open());
}

int BillsViewController::numberOfSectionsInTableView(ui::TableView&) {
    // An empty month still reports one section, so that its header can say there are no bills.
    return std::max(1, static_cast<int>(items_.size()));
}

int BillsViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    // This also covers the placeholder section of an empty month, which has no entry in items_.
    if (section >= static_cast<int>(items_.size()) || !isExpanded(section)) return 0;
    return static_cast<int>(items_[static_cast<std::size_t>(section)].size());
}

ui::TableViewCellPtr BillsViewController::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<BillCell>(t.dequeueReusableCell("BillCell"));
    if (!cell) cell = std::make_shared<BillCell>("BillCell");
    cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    // Only showBill is called here, as the section header already tells paid from unpaid.
    if (ip.section >= 0 && ip.section < static_cast<int>(items_.size())) {
        const auto& section = items_[static_cast<std::size_t>(ip.section)];
        if (ip.row >= 0 && ip.row < static_cast<int>(section.size()))
            cell->showBill(section[static_cast<std::size_t>(ip.row)]);
    }
    return cell;
}

double BillsViewController::tableViewHeightForRow(ui::TableView&, ui::IndexPath) {
    return ui::Device::isTablet() ? 45 : 40;
}

double BillsViewController::tableViewHeightForHeaderInSection(ui::TableView&, int section) {
    if (ui::Device::isTablet()) return 45;
    return isExpanded(section) ? 32 : 40;
}

std::shared_ptr<ui::View> BillsViewController::tableViewViewForHeaderInSection(ui::TableView& t, int section) {
    const bool none = items_.empty();
    // The kind is read from the section's first bill and not from its index, because section 0 is
    // the paid one when nothing is unpaid.
    const bool paid =
        !none && section < static_cast<int>(items_.size()) && items_[static_cast<std::size_t>(section)].front().paid;
    const std::string caption = none ? L("No bills") : paid ? L("Paid") : L("Unpaid");
    const HomeTotal total = none ? HomeTotal{} : paid ? state().billsPaidTotal : state().billsUnpaidTotal;
    return SectionHeader::make(t.bounds().width, tableViewHeightForHeaderInSection(t, section), section,
                               isExpanded(section), caption, total.shown(),
                               [this, section] { expandButtonPressed(section); })
        .view;
}
