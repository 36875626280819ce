#pragma once
// Navigation colours and template icons of the app's theme.
#include <optional>

#include "Platform/ui/Geometry.h"

class iOS7Theme {
public:
    // The accent colour (palette colour 0); the window's tint.
    static ui::Color navigationBarTintColor();
    // No colour: a navigation bar tinted with it keeps the default.
    static std::optional<ui::Color> navigationBarBGColor();
    static ui::Color navigationBarTextColor();
    // "Settings.png" as a template image.
    static std::optional<ui::Image> getSettingsIcon();
};
