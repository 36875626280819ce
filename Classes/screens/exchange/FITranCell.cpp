/*
 * Builds the subviews of a table row once, in the constructor, and sets the frames that depend on
 * the device or the row's width again on each layout pass. The row fills in no text, mark or
 * background itself: these stay public for its user to set.
 */
#include "Classes/screens/exchange/FITranCell.h"

#include "Platform/ui/Device.h"

namespace {

std::shared_ptr<ui::Label> makeTranLabel(double fontSize, ui::Color color, ui::TextAlignment alignment) {
    auto label = std::make_shared<ui::Label>();
    label->setFont(ui::Font::system(fontSize));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

}  // namespace

FITranCell::FITranCell()
    : TableViewCell(ui::CellStyle::Default, kReuseIdentifier),
      label1(makeTranLabel(14, ui::Color::darkGray(), ui::TextAlignment::Left)),
      label2(makeTranLabel(14, ui::Color::darkGray(), ui::TextAlignment::Right)),
      label3(makeTranLabel(12, ui::Color::black(), ui::TextAlignment::Left)),
      label5(makeTranLabel(12, ui::Color::darkGray(), ui::TextAlignment::Left)),
      mark(std::make_shared<ui::ImageView>(ui::Rect{15, 42, 7, 4})),
      bgView(std::make_shared<ui::View>()) {
    setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    label5->setFrame({28, 37, 205, 15});
    // bgView goes in first so that it lies beneath the rest; added later, its tint would cover the
    // texts.
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{bgView, label1, label2, label3, mark, label5})
        contentView()->addSubview(v);
    layoutSubviews();
}

void FITranCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const bool tablet = ui::Device::isTablet();
    const double width = contentView()->frame().width;
    label1->setFrame({15, 0, tablet ? 500.0 : 200.0, 25});
    // Measured from the right edge: at a width of 320 it runs from 110 to 315, leaving 5 free.
    label2->setFrame({width - 210, 0, 205, 25});
    label3->setFrame({15, 22, tablet ? 550.0 : 280.0, 15});
    bgView->setFrame({0, 0, width, kRowHeight});
}
