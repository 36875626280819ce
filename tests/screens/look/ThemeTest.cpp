/*
 * Checks what the global theme puts into the shared appearance, what controls and bars take from
 * it, and how Theme colours form, table and popup screens. Each test starts with no theme applied;
 * the first request for the colour scheme applies it. Anything the theme depends on, such as the
 * system version, therefore has to be set before that request.
 */
#include <gtest/gtest.h>

#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/Theme.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/ui/Appearance.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/Switch.h"
#include "Platform/ui/TableView.h"
#include "screens/look/LookTestSupport.h"

namespace {

class ThemeTest : public looktest::BeforeTheLookTest {};

const ui::Color kAccent = ui::Color::rgb(52, 170, 220);

TEST_P(ThemeTest, TheGlobalThemeSetsTheLookOfEveryControlMadeAfterIt) {
    // Made before the theme, this switch keeps a clear tint, which shows that controls read the
    // shared look when they are built and are not updated later.
    auto before = std::make_shared<ui::Switch>();
    UIColor_myadditions::getColorScheme();
    EXPECT_EQ(ui::SegmentedControl({"1", "2"}).tintColor(), kAccent);
    EXPECT_EQ(ui::Switch().onTintColor(), kAccent);
    EXPECT_TRUE(before->onTintColor().isClear());
    auto nav = ui::NavigationController::withRoot(std::make_shared<ui::ViewController>());
    const ui::NavigationBar& bar = nav->navigationBar();
    // The bar's own title is Medium 20, although the shared appearance checked at the end holds
    // Regular 18.
    EXPECT_EQ(bar.titleFont(), ui::Font::named("GoogleSansText-Medium", 20));
    EXPECT_EQ(bar.backgroundColor(), ui::Color::whiteColor());
    EXPECT_FALSE(bar.isTranslucent());
    // With equal appearances the bar looks the same whether or not content is scrolled under it.
    EXPECT_EQ(bar.scrollEdgeAppearance(), bar.standardAppearance());
    EXPECT_EQ(ui::TableView().sectionHeaderTopPadding(), 0);
    EXPECT_EQ(ui::Appearance::shared().navigationBarTitleFont, ui::Font::named("GoogleSansText-Regular", 18));
}

TEST_P(ThemeTest, BeforeSystemVersionFifteenBarsKeepTheirLookWithTheRegularTitle) {
    // Set ahead of the scheme request, because the theme is applied once and would not notice a
    // later change.
    ui::Device::setSystemVersion("14.8");
    UIColor_myadditions::getColorScheme();
    auto nav = ui::NavigationController::withRoot(std::make_shared<ui::ViewController>());
    EXPECT_EQ(nav->navigationBar().titleFont(), ui::Font::named("GoogleSansText-Regular", 18));
    EXPECT_EQ(nav->navigationBar().standardAppearance(), std::nullopt);
    EXPECT_EQ(nav->navigationBar().backgroundColor(), ui::Color::rgb(247, 247, 247));
    // Unset here, as opposed to the explicit 0 that the theme stores from version 15 on.
    EXPECT_EQ(ui::Appearance::shared().tableSectionHeaderTopPadding, std::nullopt);
    EXPECT_EQ(ui::Switch().onTintColor(), kAccent);
}

TEST_P(ThemeTest, FormTableAndPopupScreensColourThemselvesByDevice) {
    const bool tablet = kind() == ui::DeviceKind::Tablet;
    ui::ViewController form, table, popup;
    auto inner = std::make_shared<ui::View>();
    // The odd colours (1, 2, 3) and (4, 5, 6) are markers: finding them again later shows that the
    // call left that view alone.
    inner->setBackgroundColor(ui::Color::rgb(1, 2, 3));
    form.view()->addSubview(inner);
    table.view()->setBackgroundColor(ui::Color::rgb(4, 5, 6));
    Theme::customizeFormView(form, inner.get());
    Theme::customizeTableView(table);
    Theme::customizePopupView(popup);
    // On a tablet the form turns 0.97 white with a white inner view; on phones it turns 0.94 and
    // the inner view keeps its marker. The popup takes 0.97 on every kind.
    EXPECT_EQ(form.view()->backgroundColor(), ui::Color::white(tablet ? 0.97 : 0.94));
    EXPECT_EQ(inner->backgroundColor(), tablet ? ui::Color::whiteColor() : ui::Color::rgb(1, 2, 3));
    EXPECT_EQ(table.view()->backgroundColor(), ui::Color::rgb(4, 5, 6));
    EXPECT_EQ(popup.view()->backgroundColor(), ui::Color::white(0.97));
    // Each asked for the scheme first, which applied the theme.
    EXPECT_TRUE(ui::Appearance::shared().segmentedControlTint);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, ThemeTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
