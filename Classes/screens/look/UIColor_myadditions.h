#pragma once
// The app's named colours, button images and colour strings for generated HTML, and its colour
// scheme. A scheme number is stored in Settings, but the scheme in effect is always 1 and every
// value here is scheme 1's. The first request for the scheme applies the app's look (Theme), which
// is how the launch sets it up. Colours are values: every request answers the same value.
#include <optional>
#include <string>

#include "Platform/ui/Geometry.h"

class UIColor_myadditions {
public:
    // ---- The scheme ----
    // Answers 1. The first call of the process also reads the stored scheme (its value plays no
    // part), clears the settings' colour-change flag and applies the global theme.
    static int getColorScheme();
    // Stores the number chosen on the settings screen; it changes no colour, now or after a restart.
    // Answers whether the number was stored.
    static bool setColorScheme(int newScheme);
    // Makes the next getColorScheme the first of the process again (tests).
    static void forgetSchemeRequestForTesting();

    // ---- Fixed colours ----
    static ui::Color tangoSkyBlueDark();
    static ui::Color tangoScarletRedMedium();  // negative amounts
    static ui::Color tangoScarletRedDark();
    static ui::Color textGreen2();
    static ui::Color gHeaderBlue();
    static ui::Color gCellSeparator();
    static ui::Color appTextColor2();  // secondary text
    static ui::Color bwTextColor();    // form captions
    static ui::Color bwTextColor2();
    static ui::Color shadowColor();  // shadow of form captions
    static ui::Color progressBarPart1Color();
    static ui::Color appTextColor();  // main text

    // ---- Scheme colours and strings ----
    static ui::Color appBodyPageColor();
    static ui::Color appBodyPageColor2();
    static ui::Color appBodyPageColorDarker();
    static ui::Color appSectionHeaderColor();  // section headers and navigation tint
    static ui::Color appSectionHeaderTextColor();
    static ui::Color appTableCellSeparatorColor();
    static ui::Color appSegmentSelectorColor();  // asks for the scheme first
    static ui::Color toolBarItemColor();
    static ui::Color iPadHomeViewSelectedColor();  // selected rows and table backgrounds
    static std::string appBodyPageColorHex();      // "FFFFFF", the page colour of generated HTML
    static std::string appBodyPageColorHex2();
    static std::string appSlideBodyColorHex();  // help slides
    static std::string appSlideBorderColorHex();

    // ---- Button images (nullopt when the image is missing) ----
    static std::optional<ui::Image> appDisclosureButtonImage();
    static std::optional<ui::Image> appRingLeftImage();   // previous period
    static std::optional<ui::Image> appRingRightImage();  // next period
    static std::optional<ui::Image> appRingPlusImage();
    // Template images: they take the tint of their button.
    static std::optional<ui::Image> appSquareBarImage();
    static std::optional<ui::Image> appSquarePieImage();
    static std::optional<ui::Image> appSquareNumImage();
    static std::optional<ui::Image> appSquareGraphImage();
};
