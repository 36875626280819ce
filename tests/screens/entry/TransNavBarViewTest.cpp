/*
 * Lays out a TransNavBarView by hand, with no screen around it, and checks the order, names,
 * frames, texts, fonts and images of its parts on a phone.
 */
#include <gtest/gtest.h>

#include "Classes/screens/entry/TransNavBarView.h"
#include "support/ScreenFixture.h"

namespace {

class TransNavBarViewTest : public testenv::ScreenFixture {};

// "Newer" stands under the left button, reaching past the view's edge, which does not clip it.
TEST_P(TransNavBarViewTest, NewerAndOlderCaptionTheRingButtonsAtFixedPlaces) {
    TransNavBarView view({69, 0, 182, 44});
    // The view grows from 182 to 260 before the layout, yet nextButton is expected to end at 142 +
    // 30 = 172: the parts keep their places instead of following the width.
    view.setFrame({0, 0, 260, 44});
    view.layoutSubviews();
    const struct {
        const char* part;
        ui::Rect frame;
        std::string text;
    } parts[] = {
        {"prevButton", {10, 1, 30, 30}, ""},   {"label", {46, 5, 90, 21}, ""},
        {"label2", {51, 24, 80, 17}, ""},      {"nextButton", {142, 1, 30, 30}, ""},
        {"older", {122, 18, 80, 40}, "Older"}, {"newer", {-20, 18, 80, 40}, "Newer"},
    };
    // This has to stop the test on a mismatch, because the loop below indexes six subviews and
    // would read past the end of a shorter list.
    ASSERT_EQ(view.subviews().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(parts[i].part);
        const auto& part = view.subviews()[i];
        EXPECT_EQ(part->outletName(), parts[i].part);
        EXPECT_EQ(part->frame(), parts[i].frame);
        EXPECT_EQ(part->displayedText(), parts[i].text);
    }
    EXPECT_FALSE(view.clipsToBounds());
    EXPECT_EQ(view.label()->font(), ui::Font::named("HelveticaNeue-Medium", 15));
    EXPECT_EQ(view.label2()->font(), ui::Font::named("HelveticaNeue-Medium", 11));
    EXPECT_EQ(view.prevButton()->backgroundImageForState(ui::ControlState::Normal).name, "Left.png");
    EXPECT_EQ(view.nextButton()->backgroundImageForState(ui::ControlState::Normal).name, "Right.png");
}

INSTANTIATE_TEST_SUITE_P(Phone, TransNavBarViewTest, ::testing::Values(ui::DeviceKind::Phone), testenv::deviceKindName);

}  // namespace
