/*
 * Gives screens their shared colours and font names; the theme colours are passed on from
 * iOS7Theme, so they change there.
 */
#include "Classes/screens/look/AppPalette.h"

#include "Classes/screens/look/iOS7Theme.h"
#include "Platform/ui/Device.h"

namespace {
// Both font names depend on this one test, so regular and medium text come from the same family on
// any given system.
bool appFontsAvailable() { return ui::Device::systemVersionIsAtLeast("8.0"); }
}  // namespace

ui::Color AppPalette::themeColor() { return iOS7Theme::navigationBarTintColor(); }
ui::Color AppPalette::themeColor2() { return iOS7Theme::navigationBarTextColor(); }
ui::Color AppPalette::iconImageColor() { return ui::Color::rgb(168, 168, 172); }
ui::Color AppPalette::iconColor() { return ui::Color::white(0.5); }

std::string AppPalette::systemFontNameRegular() {
    return appFontsAvailable() ? "GoogleSansText-Regular" : "HelveticaNeue";
}

std::string AppPalette::systemFontNameMedium() {
    return appFontsAvailable() ? "GoogleSansText-Medium" : "HelveticaNeue-Medium";
}
