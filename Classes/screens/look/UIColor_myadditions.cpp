/*
 * Supplies fixed colours, colour strings and button images, and sets off the one-time theming of
 * the app. Most values are plain constants, and several role colours forward to a named one, so
 * changing that one changes each role built on it. getColorScheme is the entry to the theming: its
 * first call runs Theme::customizeGlobalTheme, later calls only answer. Images come from
 * ImageCache, either as they are or through iOS7Theme as templates.
 */
#include "Classes/screens/look/UIColor_myadditions.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/Theme.h"
#include "Classes/screens/look/iOS7Theme.h"
#include "Platform/foundation/Sql.h"

namespace {

// Shared by the whole process: the first getColorScheme sets it and only
// forgetSchemeRequestForTesting clears it.
bool schemeRequested = false;

}  // namespace

int UIColor_myadditions::getColorScheme() {
    if (!schemeRequested) {
        // Set before the work below, so a request for the scheme made during the theming returns
        // at once instead of starting the theming again.
        schemeRequested = true;
        // The result is dropped; the theme below always receives 1.
        Utilities::getSingleValueFromSql("SELECT colorScheme FROM Settings", "Couldn't get colorScheme");
        BVAppSettings::setColorChange(false);
        Theme::customizeGlobalTheme(1);
    }
    return 1;
}

bool UIColor_myadditions::setColorScheme(int newScheme) {
    // The statement has no WHERE clause, so it updates every row of the table; 3 gives "UPDATE
    // settings SET colorScheme = 3;".
    return Utilities::runSql(fnd::sql("UPDATE settings SET colorScheme = %d;", newScheme), "Couldn't update newScheme");
}

void UIColor_myadditions::forgetSchemeRequestForTesting() { schemeRequested = false; }

ui::Color UIColor_myadditions::tangoSkyBlueDark() { return ui::Color::rgb(32, 74, 135); }
ui::Color UIColor_myadditions::tangoScarletRedMedium() { return ui::Color::rgb(204, 0, 0); }
ui::Color UIColor_myadditions::tangoScarletRedDark() { return ui::Color::rgb(164, 0, 0); }
ui::Color UIColor_myadditions::textGreen2() { return ui::Color::rgb(55, 99, 13); }
ui::Color UIColor_myadditions::gHeaderBlue() { return ui::Color::rgb(107, 144, 218); }
ui::Color UIColor_myadditions::gCellSeparator() { return ui::Color::rgb(182, 184, 188); }
ui::Color UIColor_myadditions::appTextColor2() { return ui::Color::rgb(76, 86, 108); }
ui::Color UIColor_myadditions::bwTextColor() { return ui::Color::rgb(76, 76, 76); }
ui::Color UIColor_myadditions::bwTextColor2() { return ui::Color::rgb(38, 43, 54); }
ui::Color UIColor_myadditions::shadowColor() { return ui::Color::whiteColor(); }
ui::Color UIColor_myadditions::progressBarPart1Color() { return ui::Color::rgb(212, 212, 212); }
ui::Color UIColor_myadditions::appTextColor() { return ui::Color::black(); }

ui::Color UIColor_myadditions::appBodyPageColor() { return ui::Color::whiteColor(); }
ui::Color UIColor_myadditions::appBodyPageColor2() { return ui::Color::whiteColor(); }
ui::Color UIColor_myadditions::appBodyPageColorDarker() { return ui::Color::rgb(222, 222, 222); }
ui::Color UIColor_myadditions::appSectionHeaderColor() { return gHeaderBlue(); }
// CreateGroupViewController also uses this role for its "Available" text, so a change here shows
// there too.
ui::Color UIColor_myadditions::appSectionHeaderTextColor() { return textGreen2(); }
ui::Color UIColor_myadditions::appTableCellSeparatorColor() { return gCellSeparator(); }
ui::Color UIColor_myadditions::appSegmentSelectorColor() {
    // Called for its effect, not its answer: if this is the first request, it applies the global
    // theme.
    getColorScheme();
    return tangoSkyBlueDark();
}
ui::Color UIColor_myadditions::toolBarItemColor() { return tangoSkyBlueDark(); }
ui::Color UIColor_myadditions::iPadHomeViewSelectedColor() { return ui::Color::rgb(239, 239, 244); }
// The two page strings carry no '#', while the two slide strings below do; a caller writing CSS
// has to add it for the page colours only.
std::string UIColor_myadditions::appBodyPageColorHex() { return "FFFFFF"; }
std::string UIColor_myadditions::appBodyPageColorHex2() { return "FFFFFF"; }
std::string UIColor_myadditions::appSlideBodyColorHex() { return "#A0A0A0"; }
std::string UIColor_myadditions::appSlideBorderColorHex() { return "#A0A0A0"; }

std::optional<ui::Image> UIColor_myadditions::appDisclosureButtonImage() {
    return ImageCache::getImage("DisclosureFilled.png");
}
// Not the same picture as iOS7Theme::appRingLeftImage, which loads Left.png as a template; this
// one keeps its own colours.
std::optional<ui::Image> UIColor_myadditions::appRingLeftImage() { return ImageCache::getImage("Ring_Left_White.png"); }
std::optional<ui::Image> UIColor_myadditions::appRingRightImage() {
    return ImageCache::getImage("Ring_Right_White.png");
}
std::optional<ui::Image> UIColor_myadditions::appRingPlusImage() { return ImageCache::getImage("Ring_Plus_White.png"); }
std::optional<ui::Image> UIColor_myadditions::appSquareBarImage() {
    return iOS7Theme::templateImageNamed("BarChart.png");
}
std::optional<ui::Image> UIColor_myadditions::appSquarePieImage() {
    return iOS7Theme::templateImageNamed("PieChart.png");
}
std::optional<ui::Image> UIColor_myadditions::appSquareNumImage() {
    return iOS7Theme::templateImageNamed("Number.png");
}
std::optional<ui::Image> UIColor_myadditions::appSquareGraphImage() {
    return iOS7Theme::templateImageNamed("LineChart.png");
}
