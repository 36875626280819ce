/*
 * Returns fixed colours for page backgrounds, text and the home row highlight; none of them looks
 * at getColorScheme(), so changing that number alone recolours nothing.
 */
#include "Classes/entry/UIColor_myadditions.h"

int UIColor_myadditions::getColorScheme() { return 1; }
ui::Color UIColor_myadditions::appBodyPageColor() { return ui::Color::whiteColor(); }
ui::Color UIColor_myadditions::appBodyPageColor2() { return ui::Color::whiteColor(); }
ui::Color UIColor_myadditions::appTextColor() { return ui::Color::black(); }
ui::Color UIColor_myadditions::appTextColor2() { return ui::Color::rgb(76, 86, 108); }
ui::Color UIColor_myadditions::iPadHomeViewSelectedColor() { return ui::Color::rgb(239, 239, 244); }
