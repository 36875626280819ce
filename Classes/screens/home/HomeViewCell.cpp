/*
 * Builds the row's views once in the constructor and gives them fixed frames at each layout,
 * whatever the cell's width. Texts and the icon are filled in through the public members.
 */
#include "Classes/screens/home/HomeViewCell.h"

#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/UIColor_myadditions.h"

HomeViewCell::HomeViewCell(std::string reuseIdentifier)
    : TableViewCell(ui::CellStyle::Default, std::move(reuseIdentifier)),
      label1(std::make_shared<ui::Label>()),
      label2(std::make_shared<ui::Label>()),
      label4(std::make_shared<ui::Label>()),
      imageView2(std::make_shared<ui::ImageView>()) {
    const std::string regular = AppPalette::systemFontNameRegular();
    label1->setFont(ui::Font::named(regular, 18));
    label2->setFont(ui::Font::named(regular, 18));
    label2->setTextAlignment(ui::TextAlignment::Right);
    label2->setTextColor(UIColor_myadditions::appTextColor2());
    label4->setFont(ui::Font::named(regular, 9));
    label4->setTextAlignment(ui::TextAlignment::Right);
    label4->setTextColor(ui::Color::lightGray());
    // The frames overlap: label1 reaches x 185 while label2 starts at 140, so an opaque background
    // could cover the neighbour's text.
    for (const auto& label : {label1, label2, label4}) label->setBackgroundColor(ui::Color::clear());
    imageView2->setContentMode(ui::ContentMode::ScaleAspectFit);
    // The list's type is spelled out because labels and image views share only the base class
    // View.
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{label1, label2, label4, imageView2})
        contentView()->addSubview(v);
}

void HomeViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    imageView2->setFrame({15, 8.5, 25, 25});
    label1->setFrame({60, 8, 125, 25});
    label2->setFrame({140, 8, 145, 25});
    label4->setFrame({140, 29, 145, 12});
}
