#pragma once
// The accent colour, the navigation text colour, the menu icon tint and the app's font names.
#include <string>

#include "Platform/ui/Geometry.h"

class AppPalette {
public:
    // Palette colour 0: RGB 52, 170, 220.
    static ui::Color themeColor();
    // The navigation bar's text colour: black.
    static ui::Color themeColor2();
    // The side menu's icon tint: RGB 168, 168, 172.
    static ui::Color iconImageColor();
    static std::string systemFontNameRegular();
    static std::string systemFontNameMedium();
};
