/*
 * Builds a table row of two lines, each with a caption on the left and an amount on the right. The
 * cell only creates, colours and places the four labels; whoever dequeues it writes the texts.
 */
#include "Classes/screens/home/SummaryCell.h"

#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/PaletteColors.h"

namespace {

std::shared_ptr<ui::Label> makeSummaryLabel(const std::string& font, ui::TextAlignment alignment) {
    auto label = std::make_shared<ui::Label>();
    label->setFont(ui::Font::named(font, 16));
    label->setTextAlignment(alignment);
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

}  // namespace

SummaryCell::SummaryCell(std::string reuseIdentifier)
    : TableViewCell(ui::CellStyle::Default, std::move(reuseIdentifier)),
      label1_(makeSummaryLabel(AppPalette::systemFontNameRegular(), ui::TextAlignment::Left)),
      label2_(makeSummaryLabel(AppPalette::systemFontNameMedium(), ui::TextAlignment::Right)),
      label3_(makeSummaryLabel(AppPalette::systemFontNameRegular(), ui::TextAlignment::Left)),
      label4_(makeSummaryLabel(AppPalette::systemFontNameMedium(), ui::TextAlignment::Right)) {
    // The palette is read while the cell is built, so setUpPaletteColors must have run by then.
    label2_->setTextColor(paletteColors[2]);
    label4_->setTextColor(paletteColors[3]);
    contentView()->setBackgroundColor(ui::Color::clear());
    for (const auto& label : {label1_, label2_, label3_, label4_}) contentView()->addSubview(label);
}

void SummaryCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    // The amounts end 20 points before the right edge. In a 320 point row they span 100 to 300 and
    // overlap the captions' 10 to 210, so the opposite alignments keep the texts apart.
    const double right = contentView()->bounds().width - 220;
    label1_->setFrame({10, 2, 200, 25});
    label3_->setFrame({10, 24, 200, 25});
    label2_->setFrame({right, 2, 200, 25});
    label4_->setFrame({right, 24, 200, 25});
}
