/*
 * Opens the text-entry screen in its e-mail mode from a host controller and checks what its
 * delegate is told. `openEmail` configures the screen and hands it to the opener's `children`, and
 * `answers` records each reply in order. Save must report the text untouched, while Cancel must
 * close the screen without a reply. Both tests run once for each device kind, as the screen is
 * pushed on phones and shown in a popover on tablets.
 */
#include <gtest/gtest.h>

#include "Classes/screens/entry/ChildScreenHost.h"
#include "Classes/screens/entry/GetName.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TextField.h"

namespace {

// A bare screen that owns the host for child screens, so the tests can ask it whether a popover is
// still held.
class NameOpener : public ui::ViewController {
public:
    ChildScreenHost children{*this};
};

class GetNameTest : public testenv::ScreenFixture {
protected:
    // The e-mail screen of the settings, opened from a field of `opener`.
    std::shared_ptr<GetName> openEmail() {
        // Everything is set before `children.open` shows the screen. The context text comes back
        // in the answer, which lets one delegate tell several fields apart.
        auto name = ScreenCatalogue::open<GetName>("GetName");
        name->titleString = "Email";
        name->captionString = "Email Address";
        name->isEmail = true;
        name->delegate = &answers;
        name->delegateContext = "Email";
        opener->children.open(name, *opener->view());
        d.layout();
        return name;
    }
    void SetUp() override {
        ScreenFixture::SetUp();
        opener = std::make_shared<NameOpener>();
        nav = ui::NavigationController::withRoot(opener);
        show(nav);
    }
    std::shared_ptr<NameOpener> opener;
    std::shared_ptr<ui::NavigationController> nav;
    entrytest::Answers answers;
};

TEST_P(GetNameTest, SaveAnswersTheTextExactlyAsTyped) {
    auto name = openEmail();
    EXPECT_EQ(d.title(), "Email");
    EXPECT_EQ(d.text("caption"), "Email Address");
    auto field = d.find<ui::TextField>("textField");
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->isEditing()) << "the keyboard is up at once";
    EXPECT_EQ(field->keyboardType(), ui::KeyboardType::EmailAddress);
    EXPECT_EQ(field->autocapitalizationType(), ui::AutocapitalizationType::None);
    EXPECT_EQ(field->text(), "");
    // Save reports but does not close the screen here, so the same screen is saved twice: first
    // empty, then with text.
    ASSERT_TRUE(d.tap("Save"));
    // The outer spaces and capitals must survive: the screen neither trims nor lowercases an
    // address.
    ASSERT_TRUE(d.type("textField", " Me@Example.com "));
    ASSERT_TRUE(d.tap("Save"));
    ASSERT_EQ(answers.all.size(), 2u);
    EXPECT_TRUE(answers.all[0].extraParam2.isString()) << "an empty field answers the empty text, not null";
    EXPECT_EQ(answers.all[0].extraParam2.asString(), "");
    EXPECT_EQ(answers.last().controller, name.get());
    EXPECT_FALSE(answers.last().parentNeedsReload);
    EXPECT_EQ(answers.last().extraParam.asString(), "Email");
    EXPECT_EQ(answers.last().extraParam2.asString(), " Me@Example.com ");
    EXPECT_TRUE(answers.last().extraParam3.isNull());
    EXPECT_EQ(name->view()->backgroundColor(), ui::Color::white(0.97));
}

// Phones pop the screen; on tablets, where it is the root of its popover, Cancel closes the popover.
TEST_P(GetNameTest, CancelLeavesWithoutAnAnswer) {
    auto name = openEmail();
    ASSERT_TRUE(d.type("textField", "me@example.com"));
    ASSERT_TRUE(d.tap("Cancel"));
    d.layout();
    EXPECT_TRUE(answers.all.empty());
    EXPECT_FALSE(name->isVisible());
    EXPECT_FALSE(d.popoverVisible());
    // These checks hold for both ways of showing the screen: the opener is on top again and its
    // host has let go of any popover.
    EXPECT_EQ(nav->topViewController(), opener);
    EXPECT_EQ(opener->children.popover(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, GetNameTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
