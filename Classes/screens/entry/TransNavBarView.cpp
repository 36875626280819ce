/*
 * Places two ring buttons, two labels and two captions at fixed spots in a title view. The
 * constructor makes the parts, adds them and lays them out once; a later layout sets the same
 * frames again.
 */
#include "Classes/screens/entry/TransNavBarView.h"

#include "Classes/screens/look/TitleViewParts.h"
#include "Classes/screens/look/iOS7Theme.h"
#include "Platform/foundation/Localize.h"

TransNavBarView::TransNavBarView(ui::Rect frame)
    : View(frame),
      prevButton_(titleview::ringButton("prevButton", iOS7Theme::appRingLeftImage())),
      label_(titleview::label("label", ui::Font::named("HelveticaNeue-Medium", 15))),
      label2_(titleview::label("label2", ui::Font::named("HelveticaNeue-Medium", 11))),
      nextButton_(titleview::ringButton("nextButton", iOS7Theme::appRingRightImage())),
      older_(titleview::label("older", ui::Font::system(11))),
      newer_(titleview::label("newer", ui::Font::system(11))) {
    newer_->setText(L("Newer"));
    older_->setText(L("Older"));
    for (const auto& part :
         std::initializer_list<std::shared_ptr<ui::View>>{prevButton_, label_, label2_, nextButton_, older_, newer_})
        addSubview(part);
    layoutSubviews();
}

void TransNavBarView::layoutSubviews() {
    prevButton_->setFrame({10, 1, 30, 30});
    newer_->setFrame({-20, 18, 80, 40});
    // Both label frames centre on x = 91, half of the 182 points owners pass: 46 + 90 / 2 here and
    // 51 + 80 / 2 below.
    label_->setFrame({46, 5, 90, 21});
    label2_->setFrame({51, 24, 80, 17});
    nextButton_->setFrame({142, 1, 30, 30});
    older_->setFrame({122, 18, 80, 40});
}
