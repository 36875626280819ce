/*
 * Lays out a BudgetNavBarView by hand and checks the frames, order, images, fonts and colours of
 * its two buttons and two labels. It runs on every device kind because the font sizes differ,
 * while the frames must not.
 */
#include <gtest/gtest.h>

#include "Classes/screens/look/BudgetNavBarView.h"
#include "support/ScreenFixture.h"

namespace {

class BudgetNavBarViewTest : public testenv::ScreenFixture {};

// Built narrower than its 182 points, the view still places its parts where the title area expects them.
TEST_P(BudgetNavBarViewTest, RingButtonsAroundATitleAndASubtitleAtFixedPlaces) {
    BudgetNavBarView view({69, 0, 150, 44});
    view.setFrame({0, 0, 120, 40});
    view.layoutSubviews();
    EXPECT_EQ(view.prevButton()->frame(), (ui::Rect{10, 6, 30, 30}));
    // The places add up to a width of 182: the title's centre is 46 + 90 / 2 = 91, half of 182,
    // and the next button ends at 172, leaving the same 10 points as on the left.
    EXPECT_EQ(view.label()->frame(), (ui::Rect{46, 5, 90, 21}));
    EXPECT_EQ(view.label2()->frame(), (ui::Rect{0, 27, 182, 17}));
    EXPECT_EQ(view.nextButton()->frame(), (ui::Rect{142, 6, 30, 30}));
    ASSERT_EQ(view.subviews().size(), 4u);
    EXPECT_EQ(view.subviews()[0], view.prevButton());
    EXPECT_EQ(view.subviews()[3], view.nextButton());
    EXPECT_EQ(view.prevButton()->backgroundImageForState(ui::ControlState::Normal).name, "Left.png");
    EXPECT_TRUE(view.nextButton()->backgroundImageForState(ui::ControlState::Normal).isTemplate);
    EXPECT_EQ(view.nextButton()->buttonType(), ui::ButtonType::Custom);

    // Tablets share the small sizes, 16 and 10, with small phones.
    const bool larger = kind() == ui::DeviceKind::LargePhone;
    EXPECT_EQ(view.label()->font(), ui::Font::named("GoogleSansText-Regular", larger ? 18 : 16));
    EXPECT_EQ(view.label2()->font(), ui::Font::named("GoogleSansText-Regular", larger ? 12 : 10));
    EXPECT_EQ(view.label()->textColor(), ui::Color::black());
    EXPECT_EQ(view.label2()->textColor(), ui::Color::darkGray());
    EXPECT_EQ(view.label()->textAlignment(), ui::TextAlignment::Center);
    EXPECT_TRUE(view.label2()->backgroundColor().isClear());
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, BudgetNavBarViewTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
