/*
 * Lets the user pick the number of months an expense is divided over and passes the choice to the
 * delegate. The opener sets selectedOption before the view loads, because viewDidLoad turns it
 * into a segment; Save reads the segment back and answers with its title. Closing the screen is
 * left to the delegate.
 */
#include "Classes/screens/entry/SplitOptions.h"

#include <algorithm>
#include <array>

#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Device.h"

namespace {

// The month counts of the segments, in order.
constexpr std::array<int, 6> kMonths{1, 2, 3, 6, 10, 12};

// Gives the position of a month count in kMonths: 6 gives segment 3, while 5 is not in the list
// and gives segment 0, which is one month.
int segmentFor(int months) {
    const auto it = std::find(kMonths.begin(), kMonths.end(), months);
    return it == kMonths.end() ? 0 : static_cast<int>(it - kMonths.begin());
}

void splitCaptionLook(ui::Label& label, double size) {
    label.setFont(ui::Font::system(size));
    label.setTextColor(UIColor_myadditions::bwTextColor());
    label.setShadowColor(UIColor_myadditions::shadowColor());
    label.setShadowOffset({0, 1});
}

}  // namespace

// Ties the layout's named controls and its info action to this object; viewDidLoad uses these
// members without a null test, so the names must match the layout.
SplitOptions::SplitOptions() : ViewController("SplitOptions") {
    outlet("caption", caption_);
    outlet("periodSegementedControl", periodSegementedControl_);
    outlet("monthsCaption", monthsCaption_);
    outlet("infoButton", infoButton_);
    action("showSplitInfo", [this](ui::View&) { showSplitInfo(); });
    setTitle(L("Additional Options"));
}

void SplitOptions::viewDidLoad() {
    navigationItem().setTitle(L("Additional Options"));
    ScreenLook::tintNavigationBar(*this);
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(L("Save"), ui::BarButtonItemStyle::Done,
                                                                        [this](ui::BarButtonItem&) { savePeriods(); }));
    periodSegementedControl_->setSelectedSegmentIndex(segmentFor(selectedOption));
    caption_->setText(L("Split (Divide) expense across next"));
    splitCaptionLook(*caption_, 14);
    monthsCaption_->setText(L("months"));
    splitCaptionLook(*monthsCaption_, 12);
    view()->setBackgroundColor(ui::Color::white(ui::Device::isTablet() ? 0.97 : 0.94));
}

bool SplitOptions::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void SplitOptions::savePeriods() {
    if (!delegate) return;
    const int segment = periodSegementedControl_->selectedSegmentIndex();
    // The answer is the segment's title, not a number from kMonths, so the titles in the layout
    // must keep the same values and order as that array.
    delegate->childControllerDone(*this, true, delegateContext, periodSegementedControl_->titleForSegment(segment),
                                  nullptr);
}

void SplitOptions::showSplitInfo() {
    ui::AlertView::make(L("Spliting an expense"),
                        L("If you pay for multiple months in one single payment, you can split the expense for budget "
                          "tracking purposes, and have Brivane generate multiple per-month entries. e.g. Paying for "
                          "auto insurance 6 months at a time."),
                        nullptr, L("OK"), {})
        ->show();
}
