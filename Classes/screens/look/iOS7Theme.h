#pragma once
// The navigation colours, the template icons of toolbars and title views, and the text fonts by line
// level sized for the device (larger phones take the larger sizes).
#include <optional>
#include <string>

#include "Platform/ui/Geometry.h"

class iOS7Theme {
public:
    // No colour: screens hand it to their navigation bar as its tint, so bars keep the default look.
    static std::optional<ui::Color> navigationBarBGColor();
    // Black: the title text of title views.
    static ui::Color navigationBarTextColor();
    // The accent colour (palette colour 0); the window's tint.
    static ui::Color navigationBarTintColor();

    // Icons drawn in the tint of the view showing them; nullopt when the image is missing.
    static std::optional<ui::Image> appRingLeftImage();   // previous/newer button of title views
    static std::optional<ui::Image> appRingRightImage();  // next/older button of title views
    static std::optional<ui::Image> getRecurringIcon();
    static std::optional<ui::Image> getPieChartIcon();
    static std::optional<ui::Image> getBarChartIcon();
    static std::optional<ui::Image> getSettingsIcon();
    static std::optional<ui::Image> getTransferIcon();
    static std::optional<ui::Image> getRecurTransferIcon();
    static std::optional<ui::Image> getFileImportIcon();
    static std::optional<ui::Image> getNetworkImportIcon();
    static std::optional<ui::Image> getGearIcon();
    // The image of that name from ImageCache, as a template image.
    static std::optional<ui::Image> templateImageNamed(const std::string& name);

    // The regular text face (AppPalette::systemFontNameRegular) by line level; the "Bold" levels are
    // regular too.
    static ui::Font getNavigationHeaderFont();
    static ui::Font getSectionHeaderFont();
    static ui::Font getLineItem1Font();
    static ui::Font getLineItem15Font();
    static ui::Font getLineItem2Font();
    static ui::Font getLineItem25Font();
    static ui::Font getLineItem3Font();
    static ui::Font getLineItem1BoldFont();
    static ui::Font getLineItem2BoldFont();
    static ui::Font getLineItem3BoldFont();
    static ui::Font getLineItem4Font();
    static ui::Font getLineItem5Font();
    // The regular face at `size`, condensed.
    static ui::Font getCondensedFont(int size);
};
