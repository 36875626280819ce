/*
 * Lays out a fixed title strip with a ring button at either end and two centred lines of text
 * between them. It only builds and places the parts; their texts and actions come from the owner.
 */
#include "Classes/screens/look/BudgetNavBarView.h"

#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/TitleViewParts.h"
#include "Classes/screens/look/iOS7Theme.h"

BudgetNavBarView::BudgetNavBarView(ui::Rect frame)
    : View(frame),
      prevButton_(titleview::ringButton("prevButton", iOS7Theme::appRingLeftImage())),
      label_(titleview::label("label", ui::Font::named(AppPalette::systemFontNameRegular(), titleview::sizeFor(18, 16)),
                              iOS7Theme::navigationBarTextColor())),
      label2_(titleview::label("label2",
                               ui::Font::named(AppPalette::systemFontNameRegular(), titleview::sizeFor(12, 10)),
                               ui::Color::darkGray())),
      nextButton_(titleview::ringButton("nextButton", iOS7Theme::appRingRightImage())) {
    addSubview(prevButton_);
    addSubview(label_);
    addSubview(label2_);
    addSubview(nextButton_);
    layoutSubviews();
}

void BudgetNavBarView::layoutSubviews() {
    // The top row adds up to 182 points: button 10 to 40, title 46 to 136, button 142 to 172, then
    // a margin of 10.
    prevButton_->setFrame({10, 6, 30, 30});
    label_->setFrame({46, 5, 90, 21});
    label2_->setFrame({0, 27, 182, 17});
    nextButton_->setFrame({142, 6, 30, 30});
}
