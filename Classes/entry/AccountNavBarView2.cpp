/*
 * Hands the base view a ready-made label in the palette's medium font, size 17.
 */
#include "Classes/entry/AccountNavBarView2.h"

#include "Classes/entry/AppPalette.h"
#include "Classes/entry/TitleViewParts.h"

AccountNavBarView2::AccountNavBarView2(ui::Rect frame)
    : AccountNavBarView(frame, titleview::label("label", ui::Font::named(AppPalette::systemFontNameMedium(), 17))) {}
