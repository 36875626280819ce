/*
 * Checks the bar colours, the font for each line level and the icons that iOS7Theme hands out. The
 * suite runs on every device kind because the font sizes depend on it; colours, icon names and the
 * condensed font must come out the same on all of them.
 */
#include <gtest/gtest.h>

#include "Classes/screens/look/iOS7Theme.h"
#include "support/ScreenFixture.h"

namespace {

class iOS7ThemeTest : public testenv::ScreenFixture {};

TEST_P(iOS7ThemeTest, BarsKeepTheirDefaultTintAndTheAccentIsPaletteColourZero) {
    // No value means that the bar's default background is kept. It is asked for twice so that a
    // repeated call has to give the same answer as the first.
    EXPECT_EQ(iOS7Theme::navigationBarBGColor(), std::nullopt);
    EXPECT_EQ(iOS7Theme::navigationBarBGColor(), std::nullopt);
    EXPECT_EQ(iOS7Theme::navigationBarTintColor(), ui::Color::rgb(52, 170, 220));
    EXPECT_EQ(iOS7Theme::navigationBarTextColor(), ui::Color::black());
}

// Larger phones take the larger sizes; small phones and tablets the smaller. The "Bold" levels
// are the regular face.
TEST_P(iOS7ThemeTest, FontsByLineLevelSizedForTheDevice) {
    // Only the large phone takes the first size column, so a tablet is expected to match a small
    // phone despite its bigger screen.
    const bool larger = kind() == ui::DeviceKind::LargePhone;
    // The smaller size is listed and not worked out, since the gap varies: NavigationHeader goes
    // from 20 to 17, LineItem25 from 13 to 11, and the rest drop by one. On smaller devices
    // LineItem25 and LineItem3 therefore meet at 11. LineItem1Bold is a point below LineItem1,
    // while the other two Bold levels match their plain ones.
    const struct {
        const char* level;
        ui::Font font;
        double largerSize, smallerSize;
    } cases[] = {
        {"NavigationHeader", iOS7Theme::getNavigationHeaderFont(), 20, 17},
        {"SectionHeader", iOS7Theme::getSectionHeaderFont(), 16, 15},
        {"LineItem1", iOS7Theme::getLineItem1Font(), 16, 15},
        {"LineItem15", iOS7Theme::getLineItem15Font(), 15, 14},
        {"LineItem2", iOS7Theme::getLineItem2Font(), 14, 13},
        {"LineItem25", iOS7Theme::getLineItem25Font(), 13, 11},
        {"LineItem3", iOS7Theme::getLineItem3Font(), 12, 11},
        {"LineItem1Bold", iOS7Theme::getLineItem1BoldFont(), 15, 14},
        {"LineItem2Bold", iOS7Theme::getLineItem2BoldFont(), 14, 13},
        {"LineItem3Bold", iOS7Theme::getLineItem3BoldFont(), 12, 11},
        {"LineItem4", iOS7Theme::getLineItem4Font(), 10, 9},
        {"LineItem5", iOS7Theme::getLineItem5Font(), 9, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(c.font, ui::Font::named("GoogleSansText-Regular", larger ? c.largerSize : c.smallerSize));
    }
    // The caller's size is used as given, 13 on each kind, with no adjustment for the device.
    EXPECT_TRUE(iOS7Theme::getCondensedFont(13).condensed);
    EXPECT_EQ(iOS7Theme::getCondensedFont(13).size, 13);
}

TEST_P(iOS7ThemeTest, IconsAreTemplateImagesAndAMissingOneIsNone) {
    // Template form matters because these icons take their colour from the control that shows
    // them.
    const struct {
        std::optional<ui::Image> image;
        const char* name;
    } icons[] = {
        {iOS7Theme::appRingLeftImage(), "Left.png"},        {iOS7Theme::appRingRightImage(), "Right.png"},
        {iOS7Theme::getRecurringIcon(), "Recurring.png"},   {iOS7Theme::getPieChartIcon(), "PieChart.png"},
        {iOS7Theme::getBarChartIcon(), "BarChart.png"},     {iOS7Theme::getSettingsIcon(), "Settings.png"},
        {iOS7Theme::getTransferIcon(), "Transfer.png"},     {iOS7Theme::getRecurTransferIcon(), "RecurTransfer.png"},
        {iOS7Theme::getFileImportIcon(), "FileImport.png"}, {iOS7Theme::getNetworkImportIcon(), "NetImport.png"},
        {iOS7Theme::getGearIcon(), "AccGear.png"},
    };
    for (const auto& i : icons) {
        SCOPED_TRACE(i.name);
        ASSERT_TRUE(i.image);
        EXPECT_EQ(i.image->name, i.name);
        EXPECT_TRUE(i.image->isTemplate);
    }
    // A name with no file gives an empty optional, not an empty image, so callers have to test the
    // result before using it.
    EXPECT_EQ(iOS7Theme::templateImageNamed("NoSuchIcon.png"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, iOS7ThemeTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
