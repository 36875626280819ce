#pragma once
// The app's named colours and its colour scheme (the effective scheme is always 1).
#include "Platform/ui/Geometry.h"

class UIColor_myadditions {
public:
    static int getColorScheme();
    // Page backgrounds of scheme 1.
    static ui::Color appBodyPageColor();
    static ui::Color appBodyPageColor2();
};
