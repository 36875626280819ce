/*
 * Builds the background view from a JSON layout by its class name, draws it into a context that
 * records commands, and checks the one gradient recorded.
 */
#include <gtest/gtest.h>

#include "Classes/screens/look/TRBackgroundView.h"
#include "Platform/ui/DrawingContext.h"
#include "Platform/ui/Layout.h"
#include "support/ScreenFixture.h"

namespace {

class TRBackgroundViewTest : public testenv::ScreenFixture {};

TEST_P(TRBackgroundViewTest, PaintsTheLightPageGradientDownItsBoundsAndLayoutsKnowIt) {
    ui::ViewController owner;
    auto view =
        ui::Layout::build(*fnd::Value::fromJson(R"({"class": "TRBackgroundView", "frame": [0, 0, 320, 200]})"), &owner);
    // The layout hands back a general view, so the cast gives null if the class name built
    // something else.
    auto background = std::dynamic_pointer_cast<TRBackgroundView>(view);
    ASSERT_TRUE(background);
    ui::DrawingContext g;
    background->draw(g);
    ASSERT_EQ(g.commands().size(), 1u);
    const fnd::Value& gradient = g.commands()[0];
    EXPECT_EQ(gradient["op"].asString(), "gradient");
    EXPECT_EQ(gradient["from"].toJson(), fnd::Value(fnd::ValueList{0.0, 0.0}).toJson());
    // The end point follows the frame: a height of 200 gives (0, 200), and x stays 0, so the
    // colours run straight down.
    EXPECT_EQ(gradient["to"].toJson(), fnd::Value(fnd::ValueList{0.0, 200.0}).toJson());
    EXPECT_EQ(gradient["colors"].toJson(),
              fnd::Value(fnd::ValueList{ui::Color::rgb(252, 252, 252).css(), ui::Color::whiteColor().css()}).toJson());
}

INSTANTIATE_TEST_SUITE_P(Phone, TRBackgroundViewTest, ::testing::Values(ui::DeviceKind::Phone),
                         testenv::deviceKindName);

}  // namespace
