/*
 * Supplies fixed colours and font names from one place, so a change here reaches each caller.
 */
#include "Classes/entry/AppPalette.h"

ui::Color AppPalette::themeColor() { return ui::Color::rgb(52, 170, 220); }

ui::Color AppPalette::themeColor2() { return ui::Color::black(); }

ui::Color AppPalette::iconImageColor() { return ui::Color::rgb(168, 168, 172); }

std::string AppPalette::systemFontNameRegular() { return "GoogleSansText-Regular"; }

std::string AppPalette::systemFontNameMedium() { return "GoogleSansText-Medium"; }
