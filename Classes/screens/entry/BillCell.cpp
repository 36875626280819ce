/*
 * Lays out and fills one bill's row of four labels. The constructor makes the labels with starting
 * frames, layoutSubviews later places them for the cell's real width, and the owner fills them
 * through showBill and, where the state is wanted, showState. Cells are reused, so a fill has to
 * overwrite whatever the last bill left.
 */
#include "Classes/screens/entry/BillCell.h"

#include "Classes/ledger/core/BillValue.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/Device.h"

namespace {

std::shared_ptr<ui::Label> billRowLabel(ui::Rect frame, double size, ui::TextAlignment alignment,
                                        std::optional<ui::Color> color, const std::string& name) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setOutletName(name);
    // The left and right labels of a line overlap, so a filled background would hide the text
    // beneath.
    label->setBackgroundColor(ui::Color::clear());
    label->setFont(ui::Font::named(AppPalette::systemFontNameRegular(), size));
    label->setTextAlignment(alignment);
    if (color) label->setTextColor(*color);
    return label;
}

std::string billAmountText(const Bill& bill) {
    // Zero and negative amounts both read as not set; otherwise BillValue words the amount.
    if (bill.amount <= 0) return L("Not set");
    return BillValue::of(bill).shown();
}

}  // namespace

BillCell::BillCell(const std::string& reuseIdentifier)
    : TableViewCell(ui::CellStyle::Default, reuseIdentifier),
      label1_(billRowLabel({25, 0, 200, 25}, 14, ui::TextAlignment::Left, std::nullopt, "label1")),
      label2_(billRowLabel({70, 0, 205, 25}, 14, ui::TextAlignment::Right, std::nullopt, "label2")),
      label3_(
          billRowLabel({25, 22, 280, 15}, 12, ui::TextAlignment::Left, UIColor_myadditions::appTextColor2(), "label3")),
      label4_(billRowLabel({70, 22, 205, 15}, 12, ui::TextAlignment::Right, UIColor_myadditions::appTextColor2(),
                           "label4")) {
    for (const auto& label : {label1_, label2_, label3_, label4_}) contentView()->addSubview(label);
}

void BillCell::showBill(const Bill& bill) {
    label1_->setText(bill.payeeName);
    label2_->setText(billAmountText(bill));
    label3_->setText(fnd::format("%@: %@", L("Due on"), Utilities::getLocaleDateFromDate(bill.dueDate)));
}

void BillCell::showState(const Bill& bill) {
    // Paid is tested first, so a paid bill with a past due date does not turn overdue.
    if (bill.paid) {
        label4_->setText(L("Paid"));
        label4_->setTextColor(UIColor_myadditions::textGreen2());
        return;
    }
    const auto due = Utilities::getNSDateFromSQLiteDate(bill.dueDate);
    // A due date that cannot be read counts as unpaid, not overdue.
    const bool overdue = due && due->secondsSince1970 < fnd::Clock::now();
    label4_->setText(overdue ? L("Overdue") : L("Unpaid"));
    label4_->setTextColor(overdue ? UIColor_myadditions::tangoScarletRedDark() : UIColor_myadditions::appTextColor2());
}

void BillCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    label1_->setFrame({25, 0, ui::Device::isTablet() ? 500.0 : 200.0, 25});
    // The right-hand labels are 205 wide, so this leaves a margin of 10: in a row 320 wide they
    // run from 105 to 310.
    const double right = static_cast<float>(contentView()->frame().width) - 215.0f;
    for (const auto& label : {label2_, label4_}) {
        const ui::Rect f = label->frame();
        label->setFrame({right, f.y, f.width, f.height});
    }
}
