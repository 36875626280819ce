#pragma once
// The few theme values the settings, lock, help, about and support screens use, in one place until
// the app's palette and theme classes offer them (then each line calls those instead).
#include <string>

#include "Platform/ui/Geometry.h"

namespace settingslook {

// The app's regular text face.
inline ui::Font regularFont(double size) { return ui::Font::named("GoogleSansText-Regular", size); }
// The accent colour (palette colour 0).
inline ui::Color themeColor() { return ui::Color::rgb(52, 170, 220); }
// Captions on the form screens, with a white shadow one point down.
inline ui::Color bwTextColor() { return ui::Color::white(0.298039); }
inline ui::Color shadowColor() { return ui::Color::whiteColor(); }
// Form screens shown in a popover or pushed: opaque white of 0.97.
inline ui::Color popupBackground() { return ui::Color::white(0.97); }
// The help slides' colour and border.
inline std::string slideBodyColorHex() { return "#A0A0A0"; }
inline std::string slideBorderColorHex() { return "#A0A0A0"; }

}  // namespace settingslook
