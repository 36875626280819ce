/*
 * Lets the user set a start and an end date with one date wheel shared by two table rows.
 * selectedRow_ says which of the two dates the wheel changes, and the wheel's limits are switched
 * along with it. segControlNeedsDisabling_ holds the segment on its first choice while there is no
 * end date. takeRequest has to run before viewDidLoad, which builds the controls from the
 * requested values. Saving and cancelling both report to the delegate and leave the closing to it.
 */
#include "Classes/screens/entry/RecurringDateViewController.h"

#include <algorithm>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/TableViewCell.h"

void RecurringDateViewController::takeRequest(const RecurringDateRequest& request) {
    delegate = request.delegate;
    delegateContext = request.delegateContext;
    startDate = request.startDate;
    minimumStartDate = request.minimumStartDate;
    endDate = request.endDate;
    generateNow = request.generateNow;
}

void RecurringDateViewController::viewDidLoad() {
    navigationItem().setTitle(L("Recurring"));
    ScreenLook::tintNavigationBar(*this);
    const bool tablet = ui::Device::isTablet();
    // Centres a column 320 wide in the view: in a view 768 wide it starts at (768 - 320) / 2 =
    // 224. The flexible side margins keep it centred when the width changes.
    auto container = std::make_shared<ui::View>(ui::Rect{(view()->bounds().width - 320) / 2, 0, 320, 750});
    container->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleBottomMargin);
    view()->setAutoresizesSubviews(true);
    view()->addSubview(container);

    myTableView_ = std::make_shared<ui::TableView>(ui::Rect{0, 20, 320, 88}, ui::TableViewStyle::Plain);
    myTableView_->setDataSource(this);
    myTableView_->setDelegate(this);
    container->addSubview(myTableView_);
    // Runs before datePicker_ exists, so reloadSelecting may touch nothing but the table.
    reloadSelecting(0);

    datePicker_ = std::make_shared<ui::DatePicker>(ui::Rect{0, 95, 320, 216});
    datePicker_->setOutletName("datePicker");
    datePicker_->setMode(ui::DatePickerMode::Date);
    if (ui::Device::systemVersionIsAtLeast("13.4"))
        datePicker_->setPreferredDatePickerStyle(ui::DatePickerStyle::Wheels);
    if (minimumStartDate) datePicker_->setMinimumDate(minimumStartDate->secondsSince1970);
    // The limit is set before the date, so the wheel already knows its earliest day when it gets
    // the start.
    datePicker_->setDate(startDate.secondsSince1970);
    datePicker_->addTarget([this](ui::Control&) { changedDate(); }, ui::ControlEvent::ValueChanged);
    container->addSubview(datePicker_);

    segmentLabel_ = std::make_shared<ui::Label>(ui::Rect{50, 335, 220, 15});
    segmentLabel_->setOutletName("segmentLabel");
    segmentLabel_->setTextAlignment(ui::TextAlignment::Center);
    segmentLabel_->setFont(ui::Font::system(14));
    segmentLabel_->setBackgroundColor(ui::Color::clear());
    segmentLabel_->setText(L("Generate future entries"));
    container->addSubview(segmentLabel_);

    segControl_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{L("On Due Date"), L("Now")},
                                                         ui::Rect{(320 - 180) / 2, 355, 180, 29});
    segControl_->setOutletName("segControl");
    segControl_->setSelectedSegmentIndex(generateNow ? 1 : 0);
    segControlNeedsDisabling_ = false;
    // Comes after the segment was set from generateNow and overrides it: without an end date the
    // choice goes back to "On Due Date" even for a form that generates now.
    if (!endDate) holdOnDueDate();
    segControl_->addTarget([this](ui::View&) { segmentedContolTapped(); }, ui::ControlEvent::ValueChanged);
    container->addSubview(segControl_);

    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(L("Save"), ui::BarButtonItemStyle::Done,
                                                                        [this](ui::BarButtonItem&) { saveDate(); }));
    if (!tablet)
        navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withTitle(
            L("Cancel"), ui::BarButtonItemStyle::Bordered, [this](ui::BarButtonItem&) { returnToPrevious(); }));

    view()->setBackgroundColor(ui::Color::white(tablet ? 0.97 : 0.94));
    container->setBackgroundColor(tablet ? ui::Color::clear() : ui::Color::white(1));
    if (!tablet) myTableView_->setBackgroundColor(ui::Color::clear());
    // A form whose entries are generated now keeps that: the choice follows the end date unseen.
    segmentLabel_->setHidden(generateNow);
    // The hidden control is still the one saveDate reads: it stands on "Now" when there is an end
    // date and on "On Due Date" after the end is cleared.
    segControl_->setHidden(generateNow);
}

bool RecurringDateViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

// Sets the flag as well as the segment, because the flag is what makes segmentedContolTapped undo
// later taps.
void RecurringDateViewController::holdOnDueDate() {
    segControlNeedsDisabling_ = true;
    segControl_->setSelectedSegmentIndex(0);
}

// The row is selected again after the reload, so that the highlighted row and selectedRow_ stay
// the same.
void RecurringDateViewController::reloadSelecting(int row) {
    selectedRow_ = row;
    myTableView_->reloadData();
    myTableView_->selectRow(ui::IndexPath{0, row});
}

ui::TableViewCellPtr RecurringDateViewController::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = t.dequeueReusableCell("RecurringDatecCell");
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Value1, "RecurringDatecCell");
    cell->textLabel()->setBackgroundColor(ui::Color::clear());
    cell->detailTextLabel()->setBackgroundColor(ui::Color::clear());
    if (ip.row == 0) {
        cell->textLabel()->setText(L("Start"));
        cell->detailTextLabel()->setText(Utilities::getLocaleMediumDateFromNSDate(startDate));
    } else {
        cell->textLabel()->setText(L("End"));
        // generateNow is the flag the opener passed, not the segment's present choice, so tapping
        // the segment doesn't change this text.
        cell->detailTextLabel()->setText(endDate       ? Utilities::getLocaleMediumDateFromNSDate(*endDate)
                                         : generateNow ? Utilities::getLocaleMediumDateFromNSDate(startDate)
                                                       : L("No end (indefinite)"));
    }
    return cell;
}

void RecurringDateViewController::tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) {
    if (ip.row == 0) {
        selectedRow_ = 0;
        // Going back to "Start" replaces the limits left by "End": the earliest start applies
        // again, or none if the opener gave none, and the upper limit is lifted.
        datePicker_->setMinimumDate(minimumStartDate ? std::optional<double>(minimumStartDate->secondsSince1970)
                                                     : std::nullopt);
        datePicker_->setMaximumDate(std::nullopt);
        return;
    }
    // Choosing "End" clears the end date; turning the wheel sets a new one.
    endDate.reset();
    // The end date is cleared before the reload, so that the row is drawn with its new text, and
    // the segment is held because "Now" needs an end.
    holdOnDueDate();
    reloadSelecting(1);
    // The end may lie from the start itself up to 730 days later: with a start of 1 March 2024 the
    // wheel stops at 1 March 2026.
    datePicker_->setMinimumDate(startDate.secondsSince1970);
    datePicker_->setMaximumDate(startDate.secondsSince1970 + kEndSpanSeconds);
}

void RecurringDateViewController::changedDate() {
    const fnd::Date picked{datePicker_->date()};
    if (selectedRow_ == 0) {
        startDate = picked;
        // Keeps the end from falling before the start. Moving the start to 10 May with an end of 5
        // May makes the end 10 May too; a later end is left alone.
        if (endDate && endDate->secondsSince1970 < picked.secondsSince1970) endDate = picked;
        reloadSelecting(0);
        return;
    }
    endDate = picked;
    reloadSelecting(1);
    // Lifts the hold and proposes "Now" at each turn of the end wheel, so a choice of "On Due
    // Date" has to be made after the end date is set.
    segControl_->setSelectedSegmentIndex(1);
    segControlNeedsDisabling_ = false;
}

void RecurringDateViewController::segmentedContolTapped() {
    // The segment isn't greyed out while it is held; a tap on "Now" is simply put back to the
    // first segment.
    if (segControlNeedsDisabling_ && segControl_->selectedSegmentIndex() != 0) segControl_->setSelectedSegmentIndex(0);
}

// The flag sent is read from the segment, since generateNow keeps the opener's value throughout.
void RecurringDateViewController::saveDate() {
    if (!delegate) return;
    delegate->childControllerDone(*this, false, fnd::Value(delegateContext), fnd::Value(startDate),
                                  endDate ? fnd::Value(*endDate) : fnd::Value(),
                                  fnd::Value(segControl_->selectedSegmentIndex() == 1), fnd::Value());
}

void RecurringDateViewController::returnToPrevious() {
    // The null start is what marks this answer as a Cancel for RecurringDateAnswer::of; the
    // context is sent in both cases.
    if (delegate)
        delegate->childControllerDone(*this, false, fnd::Value(delegateContext), fnd::Value(), fnd::Value(),
                                      fnd::Value(), fnd::Value());
}
