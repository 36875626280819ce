/*
 * Creates eight labels as four caption and amount pairs at fixed heights, and moves only the
 * amounts when the width changes, so that they stay at the right edge.
 */
#include "Classes/screens/accounts/AccountInfoCell.h"

#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Format.h"

AccountInfoCell::AccountInfoCell(const std::string& reuseIdentifier)
    : TableViewCell(ui::CellStyle::Default, reuseIdentifier) {
    // One colour for each line, indexed by i / 2.
    const std::array<ui::Color, 4> amountColors{ui::Color::darkGray(), UIColor_myadditions::textGreen2(),
                                                UIColor_myadditions::tangoScarletRedMedium(), ui::Color::darkGray()};
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        const bool caption = i % 2 == 0;
        // Both labels of a pair share a height: i = 4 and i = 5 give 2 + 24 * 2 = 50, and are
        // named label5 and label6.
        const double y = 2 + 24.0 * static_cast<double>(i / 2);
        auto label = std::make_shared<ui::Label>(ui::Rect{caption ? 20.0 : 97.0, y, 200, 25});
        label->setOutletName(fnd::format("label%d", static_cast<int>(i + 1)));
        label->setFont(ui::Font::system(16));
        label->setBackgroundColor(ui::Color::clear());
        label->setTextAlignment(caption ? ui::TextAlignment::Left : ui::TextAlignment::Right);
        label->setTextColor(caption ? ui::Color::lightGray() : amountColors[i / 2]);
        contentView()->addSubview(label);
        labels_[i] = std::move(label);
    }
}

void AccountInfoCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    // The amounts are 200 wide, which leaves a margin of 20: a width of 320 puts them at 100 to
    // 300.
    const double x = contentView()->bounds().width - 220;
    for (std::size_t i = 1; i < labels_.size(); i += 2) {
        const ui::Rect f = labels_[i]->frame();
        labels_[i]->setFrame({x, f.y, f.width, f.height});
    }
}
