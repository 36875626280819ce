/*
 * Lays out two account header views on every device kind and checks the frames, fonts and colours
 * of their title and subtitle. The first view is resized and laid out before its checks, the
 * second is checked just as constructed.
 */
#include <gtest/gtest.h>

#include "Classes/screens/entry/AccountNavBarView.h"
#include "Classes/screens/entry/AccountNavBarView2.h"
#include "support/ScreenFixture.h"

namespace {

class AccountNavBarViewTest : public testenv::ScreenFixture {};

TEST_P(AccountNavBarViewTest, ATitleAboveASubtitleSizedForTheDevice) {
    AccountNavBarView view({69, 0, 182, 44});
    view.setFrame({0, 0, 300, 44});
    view.layoutSubviews();
    EXPECT_EQ(view.label()->frame(), (ui::Rect{0, 4, 182, 21}));
    // The title covers y 4 to 25 and the subtitle 26 to 43, so both fit the 44-point height. Their
    // width stays at the constructor's 182 although the frame was widened to 300.
    EXPECT_EQ(view.label2()->frame(), (ui::Rect{0, 26, 182, 17}));
    EXPECT_EQ(view.label()->font(),
              ui::Font::named("GoogleSansText-Regular", kind() == ui::DeviceKind::LargePhone ? 18 : 16));
    EXPECT_EQ(view.label2()->font(), ui::Font::named("GoogleSansText-Regular", 12));
    EXPECT_EQ(view.label()->textColor(), ui::Color::black());
    EXPECT_EQ(view.label2()->textColor(), ui::Color::darkGray());

    AccountNavBarView2 medium({69, 0, 182, 44});
    EXPECT_EQ(medium.label()->font(), ui::Font::named("GoogleSansText-Medium", 17));
    EXPECT_EQ(medium.label2()->font(), ui::Font::named("GoogleSansText-Regular", 12));
    EXPECT_EQ(medium.label()->frame(), (ui::Rect{0, 4, 182, 21}));
    ASSERT_EQ(medium.subviews().size(), 2u);
    EXPECT_EQ(medium.subviews()[0], medium.label());
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, AccountNavBarViewTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
