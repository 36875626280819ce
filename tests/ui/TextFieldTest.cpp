/*
 * Drives a text field in a form built from a JSON description, with the test driver typing,
 * tapping and pressing return as a person would. The fixture registers the form's builder first;
 * each test then makes its own form and shows it before reading the outlets, which stay null until
 * the layout is built. The form is both the layout's owner and the field's delegate, so its call
 * log records the order in which the field consulted it.
 */
#include <gtest/gtest.h>

#include "Platform/ui/Layout.h"
#include "Platform/ui/TextField.h"
#include "UiTestSupport.h"

using namespace ui;

namespace {

// A form loaded from a layout description, with a delegate that refuses digits.
class FieldForm : public ViewController, public TextFieldDelegate {
public:
    // Outlets are bound by name when the layout is built, so the save action reads the fields
    // through `this` at the tap instead of copying pointers that are still null here.
    explicit FieldForm(std::string layout = "TestForm") : ViewController(std::move(layout)) {
        outlet("name", name);
        outlet("status", status);
        action("save", [this](View&) { status->setText("Saved " + name->text()); });
    }
    std::shared_ptr<TextField> name;
    std::shared_ptr<Label> status;
    std::vector<std::string> calls;

    void textFieldDidBeginEditing(TextField&) override { calls.push_back("begin"); }
    // Logged before the verdict, so refused text shows up in `calls` too. One digit refuses the
    // whole replacement; an empty one, as for a deletion, passes.
    bool textFieldShouldChangeCharacters(TextField&, TextRange, const std::string& s) override {
        calls.push_back("change " + s);
        return s.find_first_of("0123456789") == std::string::npos;
    }
    // Resigning inside the callback is what puts "end" after "return" in the log.
    bool textFieldShouldReturn(TextField& f) override {
        calls.push_back("return");
        f.resignFirstResponder();
        return true;
    }
    void textFieldDidEndEditing(TextField&) override { calls.push_back("end"); }
};

// The outlet and action names must match those `FieldForm` registers.
const char* kForm = R"({"class": "View", "frame": [0, 0, 320, 400], "subviews": [
  {"class": "TextField", "outlet": "name", "frame": [20, 20, 280, 31], "placeholder": "Description",
   "delegate": "owner", "clearsOnBeginEditing": true, "text": "old"},
  {"class": "Label", "outlet": "status", "frame": [20, 60, 280, 20]},
  {"class": "Button", "title": "Save", "frame": [20, 90, 80, 44], "action": "save"}]})";

}  // namespace

class TextFieldTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        Layout::registerBuilder(
            "TestForm", [](ViewController& owner) { return Layout::build(*fnd::Value::fromJson(kForm), &owner); });
    }
};

TEST_F(TextFieldTest, LayoutBindsOutletsActionsAndDelegate) {
    auto form = std::make_shared<FieldForm>();
    show(form);
    ASSERT_TRUE(form->name);
    ASSERT_TRUE(form->status);
    EXPECT_EQ(form->name->delegate(), form.get());
    EXPECT_EQ(d.find("Description"), nullptr);  // placeholder is not shown text
    EXPECT_TRUE(d.type("name", "Tea"));
    EXPECT_TRUE(d.tap("Save"));
    EXPECT_EQ(d.text("status"), "Saved Tea");
}

TEST_F(TextFieldTest, DelegateSeesEveryKeystrokeAndMayRefuse) {
    auto form = std::make_shared<FieldForm>();
    show(form);
    EXPECT_FALSE(d.type("name", "a1"));  // the digit is refused
    EXPECT_EQ(form->name->text(), "a");  // cleared on begin, then "a"
    EXPECT_TRUE(form->name->isFirstResponder());
    EXPECT_TRUE(d.pressReturn("name"));
    EXPECT_FALSE(form->name->isFirstResponder());
    EXPECT_EQ(form->calls, (std::vector<std::string>{"begin", "change a", "change 1", "return", "end"}));
}

TEST_F(TextFieldTest, WholeValueEditsBecomeOneReplacement) {
    auto form = std::make_shared<FieldForm>();
    show(form);
    form->name->setText("Coffee");
    // The layout turns clearing on; left so, beginning to edit would empty "Coffee" before the
    // first replacement.
    form->name->setClearsOnBeginEditing(false);
    EXPECT_TRUE(d.editText(*form->name, "Cofee"));
    EXPECT_EQ(form->name->text(), "Cofee");
    EXPECT_TRUE(d.editText(*form->name, "Café"));
    EXPECT_EQ(form->name->text(), "Café");
    EXPECT_TRUE(form->name->deleteBackward());
    EXPECT_EQ(form->name->text(), "Caf");  // a whole character, not one byte
}

TEST_F(TextFieldTest, AFieldLeavingTheScreenGivesUpTheKeyboard) {
    auto form = std::make_shared<FieldForm>();
    show(form);
    ASSERT_TRUE(d.type("name", "ab"));
    // `form` still owns the controller and its field, so both can be inspected off screen and
    // shown again.
    window().setRootViewController(nullptr);
    EXPECT_FALSE(form->name->isFirstResponder());
    EXPECT_EQ(form->calls.back(), "end");
    show(form);
    EXPECT_TRUE(form->name->becomeFirstResponder());
    EXPECT_EQ(form->name->text(), "");  // cleared again on the new editing
}
