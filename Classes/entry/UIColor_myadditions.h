#pragma once
// The app's named colours and its colour scheme (the effective scheme is always 1).
#include "Platform/ui/Geometry.h"

class UIColor_myadditions {
public:
    static int getColorScheme();
    // Page backgrounds of scheme 1.
    static ui::Color appBodyPageColor();
    static ui::Color appBodyPageColor2();
    // Primary text: black; secondary text: RGB 76, 86, 108.
    static ui::Color appTextColor();
    static ui::Color appTextColor2();
    // The highlight of the selected tablet home row: RGB 239, 239, 244.
    static ui::Color iPadHomeViewSelectedColor();
};
