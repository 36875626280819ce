/*
 * Checks the font names AppPalette gives for several system versions, and its accent and icon
 * colours against iOS7Theme, the palette table and fixed values. The fixture is shared by both
 * tests and runs on the phone kind alone.
 */
#include <gtest/gtest.h>

#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/PaletteColors.h"
#include "Classes/screens/look/iOS7Theme.h"
#include "support/ScreenFixture.h"

namespace {

class AppPaletteTest : public testenv::ScreenFixture {};

TEST_P(AppPaletteTest, TheAppsFacesFromSystemVersionEightOn) {
    const struct {
        const char* version;
        const char *regular, *medium;
    } cases[] = {
        {"7.1", "HelveticaNeue", "HelveticaNeue-Medium"},
        {"8.0", "GoogleSansText-Regular", "GoogleSansText-Medium"},
        {"10.3", "GoogleSansText-Regular", "GoogleSansText-Medium"},
        {"15.0", "GoogleSansText-Regular", "GoogleSansText-Medium"},
    };
    // The version changes within one test, so a face name remembered from the 7.1 row would fail
    // at the 8.0 row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        ui::Device::setSystemVersion(c.version);
        EXPECT_EQ(AppPalette::systemFontNameRegular(), c.regular);
        EXPECT_EQ(AppPalette::systemFontNameMedium(), c.medium);
    }
}

TEST_P(AppPaletteTest, AccentAndIconColours) {
    EXPECT_EQ(AppPalette::themeColor(), iOS7Theme::navigationBarTintColor());
    // The accent is held to two sources, so changing palette entry 0 or the bar tint alone fails
    // here.
    EXPECT_EQ(AppPalette::themeColor(), paletteColors[0]);
    EXPECT_EQ(AppPalette::themeColor2(), ui::Color::black());
    EXPECT_EQ(AppPalette::iconImageColor(), ui::Color::rgb(168, 168, 172));
    EXPECT_EQ(AppPalette::iconColor(), ui::Color::white(0.5));
}

INSTANTIATE_TEST_SUITE_P(Phone, AppPaletteTest, ::testing::Values(ui::DeviceKind::Phone), testenv::deviceKindName);

}  // namespace
