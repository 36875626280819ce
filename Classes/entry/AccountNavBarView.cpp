/*
 * Builds a navigation title from two centred labels, one above the other, whose public pointers
 * let a screen set the texts after construction.
 */
#include "Classes/entry/AccountNavBarView.h"

#include "Classes/entry/AppPalette.h"
#include "Classes/entry/iOS7Theme.h"

// The title spans y 4 to 25 and the subtitle 26 to 43, so they do not overlap; both keep these
// positions whatever frame is passed.
AccountNavBarView::AccountNavBarView(ui::Rect frame)
    : View(frame),
      label(std::make_shared<ui::Label>(ui::Rect{0, 4, 182, 21})),
      label2(std::make_shared<ui::Label>(ui::Rect{0, 26, 182, 17})) {
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::named(AppPalette::systemFontNameRegular(), 16));
    label->setTextColor(iOS7Theme::navigationBarTextColor());
    label->setBackgroundColor(ui::Color::clear());
    label2->setTextAlignment(ui::TextAlignment::Center);
    label2->setFont(ui::Font::named(AppPalette::systemFontNameRegular(), 12));
    label2->setTextColor(ui::Color::darkGray());
    label2->setBackgroundColor(ui::Color::clear());
    addSubview(label);
    addSubview(label2);
}
