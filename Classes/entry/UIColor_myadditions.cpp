#include "Classes/entry/UIColor_myadditions.h"

int UIColor_myadditions::getColorScheme() { return 1; }
ui::Color UIColor_myadditions::appBodyPageColor() { return ui::Color::whiteColor(); }
ui::Color UIColor_myadditions::appBodyPageColor2() { return ui::Color::whiteColor(); }
