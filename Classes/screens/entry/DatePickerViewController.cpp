/*
 * Builds the day picker in code and reports the chosen day to a delegate. The opener fills in the
 * delegate, the caption and the optional dates before the view loads, since viewDidLoad reads them
 * once. From then on the wheel holds the current choice: changedDate copies it into the second
 * label, and saveDate reads it for the answer. The bar buttons and the wheel call back into the
 * screen through closures.
 */
#include "Classes/screens/entry/DatePickerViewController.h"

#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/Device.h"

namespace {

std::shared_ptr<ui::Label> captionLabel(ui::Rect frame, const std::string& name) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setOutletName(name);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::system(14));
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

}  // namespace

void DatePickerViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    // Phones centre the 320-point container on whole points; tablets keep it at the left edge.
    const int width = static_cast<int>(view()->bounds().width);
    // Both operands are integers, so the half point is dropped: a view 375 points wide gives (375
    // - 320) / 2 = 27.
    const double x = ui::Device::isTablet() ? 0 : (width - 320) / 2;
    auto container = std::make_shared<ui::View>(ui::Rect{x, 0, 320, 750});
    view()->addSubview(container);
    navigationItem().setTitle(L("Pick Date"));

    datePicker_ = std::make_shared<ui::DatePicker>(ui::Rect{0, 75, 320, 216});
    datePicker_->setOutletName("datePicker");
    datePicker_->setMode(ui::DatePickerMode::Date);
    // The wheel style can be requested from system version 13.4 on; older systems skip the call
    // and keep the picker's own look.
    if (ui::Device::systemVersionIsAtLeast("13.4"))
        datePicker_->setPreferredDatePickerStyle(ui::DatePickerStyle::Wheels);
    if (minimumDate) datePicker_->setMinimumDate(minimumDate->secondsSince1970);
    if (date) datePicker_->setDate(date->secondsSince1970);
    datePicker_->addTarget([this](ui::Control&) { changedDate(); }, ui::ControlEvent::ValueChanged);

    label1_ = captionLabel({50, 20, 220, 15}, "label1");
    label1_->setTextColor(UIColor_myadditions::appTextColor2());
    label1_->setText(labelString);
    label2_ = captionLabel({50, 40, 220, 15}, "label2");
    // Writes out the opening day; later calls come from the wheel's ValueChanged. It reads
    // datePicker_ and writes label2_, so both must exist by this point.
    changedDate();
    container->addSubview(label1_);
    container->addSubview(label2_);
    container->addSubview(datePicker_);

    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(L("Select"), ui::BarButtonItemStyle::Done,
                                                                        [this](ui::BarButtonItem&) { saveDate(); }));
    if (!ui::Device::isTablet())
        navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withTitle(
            L("Cancel"), ui::BarButtonItemStyle::Bordered, [this](ui::BarButtonItem&) { returnToPrevious(); }));
    Theme::customizePopupView(*this);
}

bool DatePickerViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

// Answers with the wheel's present value, not with `date`, which keeps what the opener put there.
// The screen does not close itself here or in returnToPrevious; without a delegate both do
// nothing.
void DatePickerViewController::saveDate() {
    if (delegate) delegate->childControllerDone(*this, false, delegateContext, fnd::Date{datePicker_->date()}, nullptr);
}

void DatePickerViewController::returnToPrevious() {
    if (delegate) delegate->childControllerDone(*this, false, delegateContext, nullptr, nullptr);
}

void DatePickerViewController::changedDate() {
    label2_->setText(Utilities::getLocaleTextFromNSDate(fnd::Date{datePicker_->date()}, "EEEE, LLLL dd, yyyy"));
}
