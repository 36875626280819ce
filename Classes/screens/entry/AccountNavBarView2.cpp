/*
 * Hands a ready-made title label to the base constructor along with the frame, and adds no
 * behaviour of its own.
 */
#include "Classes/screens/entry/AccountNavBarView2.h"

#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/TitleViewParts.h"

AccountNavBarView2::AccountNavBarView2(ui::Rect frame)
    : AccountNavBarView(frame, titleview::label("label", ui::Font::named(AppPalette::systemFontNameMedium(), 17))) {}
