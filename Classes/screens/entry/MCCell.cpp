/*
 * Builds the row's icon and three labels once, at the frames of the 320-point layout, then sets
 * the label frames again from the row's actual width on each layout pass.
 */
#include "Classes/screens/entry/MCCell.h"

#include "Classes/screens/look/UIColor_myadditions.h"

namespace {

std::shared_ptr<ui::Label> label(ui::Rect frame, double size, ui::Color color, ui::TextAlignment alignment) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setFont(ui::Font::system(size));
    l->setTextColor(color);
    l->setTextAlignment(alignment);
    l->setBackgroundColor(ui::Color::clear());
    return l;
}

}  // namespace

MCCell::MCCell(const std::string& reuseIdentifier) : TableViewCell(ui::CellStyle::Default, reuseIdentifier) {
    imageView2_ = std::make_shared<ui::ImageView>(ui::Rect{15, 5, 24, 24});
    label1_ = label({48, 1, 120, 20}, 14, UIColor_myadditions::appTextColor(), ui::TextAlignment::Left);
    label2_ = label({150, 1, 110, 20}, 14, UIColor_myadditions::appTextColor(), ui::TextAlignment::Right);
    label3_ = label({48, 17, 150, 20}, 12, UIColor_myadditions::appTextColor2(), ui::TextAlignment::Left);
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{imageView2_, label1_, label2_, label3_})
        contentView()->addSubview(v);
}

// A row narrower than 320 points gives 0, not a negative width, so the labels keep their base
// frames.
double MCCell::extraWidth(double rowWidth) { return rowWidth > 320 ? rowWidth - 320 : 0; }

void MCCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // In a 400-point row extra is 80: the names widen to 200 and 230, and the amount runs from 230
    // to 340, still 60 points from the right edge.
    const double extra = extraWidth(bounds().width);
    label1_->setFrame({48, 1, 120 + extra, 20});
    label2_->setFrame({150 + extra, 1, 110, 20});
    label3_->setFrame({48, 17, 150 + extra, 20});
}
