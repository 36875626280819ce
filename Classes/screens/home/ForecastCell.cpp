/*
 * Builds a forecast summary row: a title on the left and three captioned figures, income, expenses
 * and balance, stacked on the right. The captions get their texts here, while the title and the
 * figures start empty for the code that fills the row. Layout then moves the figures to follow the
 * cell's width.
 */
#include "Classes/screens/home/ForecastCell.h"

#include "Classes/screens/home/FCCell.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Localize.h"

namespace {

constexpr double kForecastRightColumn = 120;  // from the content's right edge

// For texts that are the same in every row: they are set once and need no refilling when a cell is
// reused.
std::shared_ptr<ui::Label> caption(ui::Rect frame, double size, ui::Color color, const char* outlet, const char* text) {
    auto label = FCCell::rowLabel(frame, size, color, ui::TextAlignment::Left, outlet);
    label->setText(L(text));
    return label;
}

}  // namespace

// A caption and its figure share a line through equal y values: -3 for income, 12 for expenses, 24
// for balance. Change them in pairs.
ForecastCell::ForecastCell(const std::string& reuseIdentifier)
    : TableViewCell(ui::CellStyle::Default, reuseIdentifier),
      label1_(FCCell::rowLabel({15, 7, 200, 25}, 16, UIColor_myadditions::appTextColor(), ui::TextAlignment::Left,
                               "label1")),
      label2_(FCCell::rowLabel({180, -3, 110, 25}, 13, UIColor_myadditions::appTextColor2(), ui::TextAlignment::Right,
                               "label2")),
      label3_(FCCell::rowLabel({180, 12, 110, 25}, 13, UIColor_myadditions::appTextColor2(), ui::TextAlignment::Right,
                               "label3")),
      label4_(caption({110, -3, 100, 25}, 13, UIColor_myadditions::appTextColor2(), "label4", "Income")),
      label5_(caption({110, 12, 100, 25}, 13, UIColor_myadditions::appTextColor2(), "label5", "Expenses")),
      label6_(FCCell::rowLabel({180, 24, 110, 25}, 9, ui::Color::lightGray(), ui::TextAlignment::Right, "label6")),
      label7_(caption({110, 24, 100, 25}, 9, ui::Color::lightGray(), "label7", "Balance")) {
    for (const auto& label : {label1_, label4_, label5_, label7_, label2_, label3_, label6_})
        contentView()->addSubview(label);
}

void ForecastCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const double column = contentView()->bounds().width - kForecastRightColumn;
    // Only the figures move; the captions keep their x of 110. At a content width of 320 the
    // figures start at 200 and end at 310.
    for (const auto& label : {label2_, label3_, label6_}) {
        ui::Rect frame = label->frame();
        frame.x = column;
        label->setFrame(frame);
    }
}
