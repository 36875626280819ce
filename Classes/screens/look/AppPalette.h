#pragma once
// The accent colours, icon tints and text font names every screen builds its look from.
#include <string>

#include "Platform/ui/Geometry.h"

class AppPalette {
public:
    // The accent colour: iOS7Theme::navigationBarTintColor.
    static ui::Color themeColor();
    // iOS7Theme::navigationBarTextColor.
    static ui::Color themeColor2();
    // The tint of menu icons.
    static ui::Color iconImageColor();
    // The tint of category and account icons: 50% grey.
    static ui::Color iconColor();
    // The text fonts' names: the app's own faces on system version 8.0 or later (compared number by
    // number), else the platform's older faces. Screens size them themselves.
    static std::string systemFontNameRegular();
    static std::string systemFontNameMedium();
};
