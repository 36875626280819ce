/*
 * Supplies the theme's navigation colours and settings icon; callers must handle an absent
 * background colour or icon, since both are optional.
 */
#include "Classes/entry/iOS7Theme.h"

#include "Classes/core/ImageCache.h"
#include "Classes/entry/AppPalette.h"

ui::Color iOS7Theme::navigationBarTintColor() {
    static const ui::Color tint = ui::Color::rgb(52, 170, 220);
    return tint;
}

std::optional<ui::Color> iOS7Theme::navigationBarBGColor() { return std::nullopt; }

ui::Color iOS7Theme::navigationBarTextColor() { return AppPalette::themeColor2(); }

std::optional<ui::Image> iOS7Theme::getSettingsIcon() { return ImageCache::getTemplateImage("Settings.png"); }
