/*
 * Builds a forecast row from four labels on two lines, with texts on the left and figures on the
 * right. The labels are made once with the cell, and whoever fills the row sets their texts.
 * layoutSubviews moves the figures whenever the cell is laid out, so they follow its width.
 */
#include "Classes/screens/home/FCCell.h"

#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/UIColor_myadditions.h"

namespace {

constexpr double kRightColumn = 225;  // from the content's right edge

}  // namespace

// Static and public because ForecastCell builds its labels with it too.
std::shared_ptr<ui::Label> FCCell::rowLabel(ui::Rect frame, double size, ui::Color color, ui::TextAlignment alignment,
                                            const char* outlet) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setOutletName(outlet);
    label->setFont(ui::Font::named(AppPalette::systemFontNameRegular(), size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

FCCell::FCCell(const std::string& reuseIdentifier)
    : TableViewCell(ui::CellStyle::Default, reuseIdentifier),
      label1_(rowLabel({15, 0, 200, 25}, 14, UIColor_myadditions::appTextColor(), ui::TextAlignment::Left, "label1")),
      label2_(rowLabel({70, 0, 205, 25}, 14, UIColor_myadditions::appTextColor(), ui::TextAlignment::Right, "label2")),
      label3_(rowLabel({15, 22, 280, 15}, 12, UIColor_myadditions::appTextColor2(), ui::TextAlignment::Left, "label3")),
      label4_(
          rowLabel({70, 22, 205, 15}, 12, UIColor_myadditions::appTextColor2(), ui::TextAlignment::Right, "label4")) {
    for (const auto& label : {label1_, label2_, label3_, label4_}) contentView()->addSubview(label);
}

void FCCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    // In a content width of 320 the column starts at 95, and its labels, 205 wide, end at 300. The
    // x of 70 given in the constructor lasts only until this runs.
    const double column = contentView()->bounds().width - kRightColumn;
    for (const auto& label : {label2_, label4_}) {
        ui::Rect frame = label->frame();
        frame.x = column;
        label->setFrame(frame);
    }
}
