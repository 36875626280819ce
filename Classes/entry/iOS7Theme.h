#pragma once
// Navigation colours of the app's theme.
#include "Platform/ui/Geometry.h"

class iOS7Theme {
public:
    // The accent colour (palette colour 0); the window's tint.
    static ui::Color navigationBarTintColor();
};
