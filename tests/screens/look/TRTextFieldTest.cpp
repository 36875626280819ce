/*
 * Shows a form holding a TRTextField and taps the field, expecting the touch to be swallowed. The
 * form counts taps on its own view, which tells a swallowed touch from one that falls through.
 */
#include <gtest/gtest.h>

#include "Classes/screens/look/TRTextField.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"

namespace {

class TRTextFieldTest : public testenv::ScreenFixture {};

// A budget form's rollover field, in a screen that hides the keyboard on a tap of its own view.
class Form : public ui::ViewController {
public:
    // The outlet name matches the one in the JSON layout, which is how the build fills the
    // rollover member.
    Form() : ViewController("TRTextFieldForm") { outlet("rollover", rollover); }
    void viewDidLoad() override {
        view()->addGestureRecognizer(
            std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { ++screenTaps; }));
    }
    std::shared_ptr<TRTextField> rollover;
    int screenTaps = 0;
};

TEST_P(TRTextFieldTest, ATouchReachesNeitherTheFieldNorTheScreenBehindIt) {
    // Registered under the name Form gives its base class, and before the form is shown, since
    // showing it loads the layout.
    ui::Layout::registerBuilder("TRTextFieldForm", [](ui::ViewController& owner) {
        return ui::Layout::build(*fnd::Value::fromJson(R"({"class": "View", "subviews": [
            {"class": "TRTextField", "outlet": "rollover", "frame": [20, 20, 280, 31], "text": "12.00",
             "border": "rounded", "keyboard": "decimal"}]})"),
                                 &owner);
    });
    auto form = std::make_shared<Form>();
    show(ui::NavigationController::withRoot(form));
    ASSERT_TRUE(form->rollover);
    EXPECT_EQ(form->rollover->text(), "12.00");
    EXPECT_EQ(form->rollover->keyboardType(), ui::KeyboardType::DecimalPad);
    EXPECT_FALSE(d.tap("rollover"));
    EXPECT_FALSE(form->rollover->isEditing());
    // A field that merely ignored touches would let this one through to the recogniser and make
    // the count 1.
    EXPECT_EQ(form->screenTaps, 0);
}

INSTANTIATE_TEST_SUITE_P(Phone, TRTextFieldTest, ::testing::Values(ui::DeviceKind::Phone), testenv::deviceKindName);

}  // namespace
