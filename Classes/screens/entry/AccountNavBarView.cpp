/*
 * The public constructor makes the default title label and delegates to the protected one, which
 * takes any title label, adds the subtitle and places both.
 */
#include "Classes/screens/entry/AccountNavBarView.h"

#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/TitleViewParts.h"
#include "Classes/screens/look/iOS7Theme.h"

AccountNavBarView::AccountNavBarView(ui::Rect frame)
    : AccountNavBarView(
          frame,
          titleview::label("label", ui::Font::named(AppPalette::systemFontNameRegular(), titleview::sizeFor(18, 16)),
                           iOS7Theme::navigationBarTextColor())) {}

AccountNavBarView::AccountNavBarView(ui::Rect frame, std::shared_ptr<ui::Label> title)
    : View(frame),
      label_(std::move(title)),
      label2_(
          titleview::label("label2", ui::Font::named(AppPalette::systemFontNameRegular(), 12), ui::Color::darkGray())) {
    addSubview(label_);
    addSubview(label2_);
    // Called during construction, this runs this class's layout, not a subclass's override.
    layoutSubviews();
}

void AccountNavBarView::layoutSubviews() {
    label_->setFrame({0, 4, 182, 21});
    // The title ends at 4 + 21 = 25; the subtitle spans 26 to 43, within 44 points.
    label2_->setFrame({0, 26, 182, 17});
}
