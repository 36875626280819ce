/*
 * Builds a two-line row of five labels and places them for the device. The constructor gives each
 * label a starting frame, and layoutSubviews then moves label1, label2 and label4 to fit the
 * current width. label3 and mark keep their starting frames.
 */
#include "Classes/screens/entry/IncomeCell.h"

#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/ui/Device.h"

namespace {

// The clear background matters because the left and right labels overlap: on small phones label1
// spans x 15 to 215 and label2 starts at 70.
std::shared_ptr<ui::Label> incomeRowLabel(ui::Rect frame, double size, ui::Color color, ui::TextAlignment alignment,
                                          const std::string& name) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setOutletName(name);
    label->setFont(ui::Font::named(AppPalette::systemFontNameRegular(), size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

}  // namespace

IncomeCell::IncomeCell(const std::string& reuseIdentifier)
    : TableViewCell(ui::CellStyle::Default, reuseIdentifier),
      label1_(
          incomeRowLabel({15, 3, 200, 25}, 14, UIColor_myadditions::appTextColor(), ui::TextAlignment::Left, "label1")),
      label2_(incomeRowLabel({70, 3, 205, 25}, 14, UIColor_myadditions::appTextColor(), ui::TextAlignment::Right,
                             "label2")),
      label3_(incomeRowLabel({15, 22, 280, 15}, 12, UIColor_myadditions::appTextColor2(), ui::TextAlignment::Left,
                             "label3")),
      label4_(incomeRowLabel({70, 22, 205, 15}, 12, UIColor_myadditions::appTextColor2(), ui::TextAlignment::Right,
                             "label4")),
      mark_(incomeRowLabel({3, 12, 8, 15}, 12, UIColor_myadditions::appTextColor2(), ui::TextAlignment::Left, "mark")) {
    for (const auto& label : {label1_, label2_, label3_, label4_, mark_}) contentView()->addSubview(label);
}

// Leaving out `figure` blanks label4. mark is not touched, so an owner that uses it must reset it
// on a reused row.
void IncomeCell::setTexts(std::string name, std::string amount, std::string detail, std::string figure) {
    label1_->setText(std::move(name));
    label2_->setText(std::move(amount));
    label3_->setText(std::move(detail));
    label4_->setText(std::move(figure));
}

void IncomeCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width;
    const bool tablet = ui::Device::isTablet();
    // The column is 205 wide, so it ends 20 points from the right edge on tablets and 15 on large
    // phones: a tablet row 768 wide puts it at 543 to 748. Elsewhere it ends at x 275.
    const double column = tablet ? width - 225 : ui::Device::kind() == ui::DeviceKind::LargePhone ? width - 220 : 70;
    label1_->setFrame({15, 0, tablet ? 500.0 : 200.0, 25});
    label2_->setFrame({column, 0, 205, 25});
    label4_->setFrame({column, 22, 205, 15});
}
