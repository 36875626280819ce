/*
 * Checks the colour scheme request, the named colours and the button images of
 * UIColor_myadditions. The first request in a process has side effects: it applies the theme and
 * clears the stored colour-change flag, and later ones merely answer. The base fixture forgets
 * that request around each test, so the order in which tests run does not matter.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/ui/Appearance.h"
#include "screens/look/LookTestSupport.h"

namespace {

using C = UIColor_myadditions;

class UIColor_myadditionsTest : public looktest::BeforeTheLookTest {};

TEST_P(UIColor_myadditionsTest, TheSchemeIsOneWhateverIsStoredAndTheFirstRequestAppliesTheThemeOnce) {
    // Whatever is stored, the answer is 1: with 7 in Settings, getColorScheme gives 1 and the row
    // still reads 7, so asking does not rewrite the user's value.
    for (int stored : {0, 2, 7}) {
        SCOPED_TRACE(stored);
        // Makes each round count as the first request again; without it the rounds for 2 and 7
        // would find the theme missing and the flag still raised.
        UIColor_myadditions::forgetSchemeRequestForTesting();
        ui::Appearance::reset();
        ASSERT_TRUE(C::setColorScheme(stored));
        // Raised beforehand so that finding it false afterwards proves the request lowered it.
        BVAppSettings::setColorChange(true);
        EXPECT_EQ(C::getColorScheme(), 1);
        EXPECT_EQ(value("SELECT colorScheme FROM Settings;"), std::to_string(stored));
        EXPECT_FALSE(BVAppSettings::doColorChange());
        EXPECT_TRUE(ui::Appearance::shared().switchOnTint);
        EXPECT_EQ(C::appSegmentSelectorColor(), ui::Color::rgb(32, 74, 135));
    }
    // Later requests do none of it again.
    ui::Appearance::reset();
    // Both traces of a first request are put back, the empty look and the raised flag, so a second
    // run of that work would show in either.
    BVAppSettings::setColorChange(true);
    EXPECT_EQ(C::getColorScheme(), 1);
    EXPECT_EQ(C::appSegmentSelectorColor(), ui::Color::rgb(32, 74, 135));
    EXPECT_TRUE(BVAppSettings::doColorChange());
    EXPECT_EQ(ui::Appearance::shared(), ui::Appearance{});
}

TEST_P(UIColor_myadditionsTest, StoringASchemeThatCannotBeWrittenAnswersNo) {
    // The trigger makes SQLite abort an update of a Settings row, which stands in for a database
    // that cannot be written. The setter has to report this as false and not claim success.
    exec("CREATE TRIGGER noScheme BEFORE UPDATE ON Settings BEGIN SELECT RAISE(ABORT, 'read only'); END;");
    EXPECT_FALSE(C::setColorScheme(3));
}

TEST_P(UIColor_myadditionsTest, NamedColoursAndStrings) {
    // The colours are fetched while the table is built, and the name is there to identify a
    // failing row. Several entries share a value on purpose of the check: appSectionHeaderColor
    // must equal gHeaderBlue's (107, 144, 218), so changing one without the other fails.
    const struct {
        const char* name;
        ui::Color colour;
        ui::Color expected;
    } colours[] = {
        {"tangoSkyBlueDark", C::tangoSkyBlueDark(), ui::Color::rgb(32, 74, 135)},
        {"tangoScarletRedMedium", C::tangoScarletRedMedium(), ui::Color::rgb(204, 0, 0)},
        {"tangoScarletRedDark", C::tangoScarletRedDark(), ui::Color::rgb(164, 0, 0)},
        {"textGreen2", C::textGreen2(), ui::Color::rgb(55, 99, 13)},
        {"gHeaderBlue", C::gHeaderBlue(), ui::Color::rgb(107, 144, 218)},
        {"gCellSeparator", C::gCellSeparator(), ui::Color::rgb(182, 184, 188)},
        {"appTextColor2", C::appTextColor2(), ui::Color::rgb(76, 86, 108)},
        {"bwTextColor", C::bwTextColor(), ui::Color::rgb(76, 76, 76)},
        {"bwTextColor2", C::bwTextColor2(), ui::Color::rgb(38, 43, 54)},
        {"shadowColor", C::shadowColor(), ui::Color::whiteColor()},
        {"progressBarPart1Color", C::progressBarPart1Color(), ui::Color::rgb(212, 212, 212)},
        {"appTextColor", C::appTextColor(), ui::Color::black()},
        {"appBodyPageColor", C::appBodyPageColor(), ui::Color::whiteColor()},
        {"appBodyPageColor2", C::appBodyPageColor2(), ui::Color::whiteColor()},
        {"appBodyPageColorDarker", C::appBodyPageColorDarker(), ui::Color::rgb(222, 222, 222)},
        {"appSectionHeaderColor", C::appSectionHeaderColor(), ui::Color::rgb(107, 144, 218)},
        {"appSectionHeaderTextColor", C::appSectionHeaderTextColor(), ui::Color::rgb(55, 99, 13)},
        {"appTableCellSeparatorColor", C::appTableCellSeparatorColor(), ui::Color::rgb(182, 184, 188)},
        {"toolBarItemColor", C::toolBarItemColor(), ui::Color::rgb(32, 74, 135)},
        {"iPadHomeViewSelectedColor", C::iPadHomeViewSelectedColor(), ui::Color::rgb(239, 239, 244)},
    };
    for (const auto& c : colours) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.colour, c.expected);
    }
    // The body page strings have no leading #, while the slide strings do. Code that joins them
    // into markup has to allow for the difference.
    EXPECT_EQ(C::appBodyPageColorHex(), "FFFFFF");
    EXPECT_EQ(C::appBodyPageColorHex2(), "FFFFFF");
    EXPECT_EQ(C::appSlideBodyColorHex(), "#A0A0A0");
    EXPECT_EQ(C::appSlideBorderColorHex(), "#A0A0A0");
}

TEST_P(UIColor_myadditionsTest, ButtonImagesAndWhichOfThemTakeTheirButtonsTint) {
    // The first four images keep their own colours. The square chart images are templates, drawn
    // in the tint of the button that shows them.
    const struct {
        std::optional<ui::Image> image;
        const char* name;
        bool isTemplate;
    } images[] = {
        {C::appDisclosureButtonImage(), "DisclosureFilled.png", false},
        {C::appRingLeftImage(), "Ring_Left_White.png", false},
        {C::appRingRightImage(), "Ring_Right_White.png", false},
        {C::appRingPlusImage(), "Ring_Plus_White.png", false},
        {C::appSquareBarImage(), "BarChart.png", true},
        {C::appSquarePieImage(), "PieChart.png", true},
        {C::appSquareNumImage(), "Number.png", true},
        {C::appSquareGraphImage(), "LineChart.png", true},
    };
    for (const auto& i : images) {
        SCOPED_TRACE(i.name);
        // The image is optional, so its presence is asserted before it is dereferenced below.
        ASSERT_TRUE(i.image);
        EXPECT_EQ(i.image->name, i.name);
        EXPECT_EQ(i.image->isTemplate, i.isTemplate);
    }
}

INSTANTIATE_TEST_SUITE_P(Phone, UIColor_myadditionsTest, ::testing::Values(ui::DeviceKind::Phone),
                         testenv::deviceKindName);

}  // namespace
