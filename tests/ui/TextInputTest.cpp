#include <gtest/gtest.h>

#include "Platform/ui/SearchBar.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextInput.h"
#include "Platform/ui/TextView.h"
#include "UiTestSupport.h"

using namespace ui;

namespace {

// One delegate for both classes: it records the calls and refuses digits.
struct InputRecorder : TextFieldDelegate, TextViewDelegate {
    std::vector<std::string> calls;
    bool refuseEnd = false;
    bool change(const std::string& s) {
        calls.push_back("change " + s);
        return s.find_first_of("0123456789") == std::string::npos;
    }
    void textFieldDidBeginEditing(TextField&) override { calls.push_back("begin"); }
    bool textFieldShouldChangeCharacters(TextField&, TextRange, const std::string& s) override { return change(s); }
    bool textFieldShouldEndEditing(TextField&) override { return !refuseEnd; }
    void textFieldDidEndEditing(TextField&) override { calls.push_back("end"); }
    void textViewDidBeginEditing(TextView&) override { calls.push_back("begin"); }
    bool textViewShouldChangeText(TextView&, TextRange, const std::string& s) override { return change(s); }
    void textViewDidChange(TextView&) override { calls.push_back("changed"); }
    bool textViewShouldEndEditing(TextView&) override { return !refuseEnd; }
    void textViewDidEndEditing(TextView&) override { calls.push_back("end"); }
};

template <typename T>
class TextInputTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        auto root = std::make_shared<ViewController>();
        input = std::make_shared<T>(Rect{10, 10, 200, 30});
        input->setOutletName("input");
        input->setDelegate(&recorder);
        root->view()->addSubview(input);
        show(root);
    }
    // The calls only a text area's delegate hears.
    std::vector<std::string> withoutChanged() const {
        std::vector<std::string> out;
        for (auto& c : recorder.calls)
            if (c != "changed") out.push_back(c);
        return out;
    }
    InputRecorder recorder;
    std::shared_ptr<T> input;
};

using Inputs = ::testing::Types<TextField, TextView>;
TYPED_TEST_SUITE(TextInputTest, Inputs);

}  // namespace

TYPED_TEST(TextInputTest, KeystrokesGoThroughTheDelegateWhichMayRefuseThem) {
    EXPECT_FALSE(this->d.type("input", "a1b"));  // the digit is refused, the rest goes in
    EXPECT_EQ(this->input->text(), "ab");
    EXPECT_TRUE(this->input->isFirstResponder());
    this->recorder.refuseEnd = true;
    EXPECT_FALSE(this->input->resignFirstResponder());
    this->recorder.refuseEnd = false;
    EXPECT_TRUE(this->input->resignFirstResponder());
    EXPECT_EQ(this->withoutChanged(), (std::vector<std::string>{"begin", "change a", "change 1", "change b", "end"}));
}

TYPED_TEST(TextInputTest, WholeValueEditsBecomeOneReplacementOfWholeCharacters) {
    this->input->setText("Coffee");
    EXPECT_TRUE(this->d.editText(*this->input, "Cofee"));
    EXPECT_TRUE(this->d.editText(*this->input, "Café"));
    EXPECT_EQ(this->input->text(), "Café");
    EXPECT_FALSE(this->d.editText(*this->input, "Café 2"));  // one replacement, refused as a whole
    EXPECT_EQ(this->input->text(), "Café");
    EXPECT_TRUE(this->input->deleteBackward());
    EXPECT_EQ(this->input->text(), "Caf");  // a whole character, not one byte
    EXPECT_EQ(this->withoutChanged(),
              (std::vector<std::string>{"begin", "change ", "change afé", "change  2", "change "}));
}

// The page sends each change with the text its field had before it; the field's own text may lack a
// character refused meanwhile, or hold the program's own change. Only the keystroke is made here.
TYPED_TEST(TextInputTest, AChangeToAnOlderTextMakesOnlyItsKeystroke) {
    struct Case {
        const char* name;
        std::string text, base, value, expected;
        bool taken;
    };
    const Case cases[] = {
        {"a letter after a refused digit", "a", "a1", "a1b", "ab", true},
        {"after a refused digit, with accents", "Mü", "Mü1", "Mü1ü", "Müü", true},
        {"the refused digit deleted", "ab", "a1b", "ab", "ab", true},
        {"a letter before the refused digit", "ab", "a1b", "xa1b", "xab", true},
        {"a letter after the text the program changed", "AB", "ab", "abc", "ABc", true},
        {"everything typed over", "ab", "a1b", "z", "z", true},
        {"another digit, refused too", "ab", "a1b", "a1b2", "ab", false},
        {"a text the field has", "ab", "ab", "abc", "abc", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        this->input->setText(c.text);
        EXPECT_EQ(this->d.editText(*this->input, c.base, c.value), c.taken);
        EXPECT_EQ(this->input->text(), c.expected);
    }
}

// Typing stops at the most characters the field takes, counted as a person sees them: a paste is
// cut between characters, never inside one (an emoji, a flag, a letter with its accent), and the
// field says so until a change goes in whole; what the program sets stays whole, and typing may
// only shorten it.
TYPED_TEST(TextInputTest, TypingStopsAtTheMaximumLengthInCharactersAsAPersonSeesThem) {
    this->input->setMaxLength(4);
    EXPECT_TRUE(this->d.type("input", "Zo"));
    EXPECT_TRUE(this->d.editText(*this->input, "Zoë 李 and more"));  // pasted
    EXPECT_EQ(this->input->text(), "Zoë ");
    EXPECT_EQ(this->input->notice(), "Only 4 characters fit here: the rest was left out.");
    fnd::Value node;
    this->input->describe(node);
    EXPECT_EQ(node["notice"], fnd::Value(this->input->notice())) << "the page shows it by the field";
    EXPECT_FALSE(this->d.type("input", "x")) << "a full field takes no more";
    EXPECT_EQ(this->input->text(), "Zoë ");
    EXPECT_TRUE(this->input->deleteBackward());
    EXPECT_EQ(this->input->notice(), "") << "a change that went in whole";
    EXPECT_FALSE(this->d.editText(*this->input, "Zoë1 and more"));  // pasted, what fits refused by the delegate
    EXPECT_EQ(this->input->text(), "Zoë");
    EXPECT_EQ(this->input->notice(), "") << "nothing went in: the bound left nothing out";

    struct Case {
        const char* name;
        std::string pasted, kept;
    };
    const Case cases[] = {
        {"emoji", "🛒🛒🛒🛒🛒", "🛒🛒🛒🛒"},
        {"a combining accent on the last letter", "abce\u0301f", "abce\u0301"},
        {"flags", "🇫🇷🇩🇪🇯🇵🇮🇹🇪🇸", "🇫🇷🇩🇪🇯🇵🇮🇹"},
        {"a family and skin tones", "👨‍👩‍👧👍🏽👍🏿ab", "👨‍👩‍👧👍🏽👍🏿a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        this->input->setText("");
        EXPECT_TRUE(this->d.editText(*this->input, c.pasted));
        EXPECT_EQ(this->input->text(), c.kept);
        EXPECT_NE(this->input->notice(), "");
    }
    // An accent typed onto the last letter of a full field joins it: nothing more to count.
    this->input->setText("abce");
    EXPECT_TRUE(this->d.type("input", "\u0301"));
    EXPECT_EQ(this->input->text(), "abce\u0301");
    EXPECT_EQ(this->input->notice(), "");

    this->input->setText("longer than four");
    EXPECT_EQ(this->input->text(), "longer than four");
    EXPECT_FALSE(this->d.type("input", "x"));
    EXPECT_TRUE(this->input->deleteBackward());
    EXPECT_EQ(this->input->text(), "longer than fou");
    EXPECT_TRUE(this->input->resignFirstResponder());
    EXPECT_EQ(this->input->notice(), "") << "said while the person edits the field";
}

// The bound in the notice is written as the device's locale writes a count; a device with no locale
// set (the POSIX locale, which groups no digits) writes it as English does.
TYPED_TEST(TextInputTest, TheNoticeWritesTheBoundAsTheLocaleDoes) {
    this->input->setMaxLength(10000);
    for (const auto& [locale, notice] : {std::pair{"en_US", "Only 10,000 characters fit here: the rest was left out."},
                                         {"de_DE", "Only 10.000 characters fit here: the rest was left out."},
                                         {"en_US_POSIX", "Only 10,000 characters fit here: the rest was left out."}}) {
        SCOPED_TRACE(locale);
        testenv::setDeviceLocale(locale);
        this->input->setText("");
        EXPECT_TRUE(this->d.editText(*this->input, std::string(10001, 'n')));
        EXPECT_EQ(this->input->text(), std::string(10000, 'n'));
        EXPECT_EQ(this->input->notice(), notice);
    }
}

TEST_F(ScreenTest, ASearchBarIsTypedIntoThroughItsField) {
    auto root = std::make_shared<ViewController>();
    auto bar = std::make_shared<SearchBar>(Rect{0, 0, 320, 44});
    bar->setOutletName("search");
    root->view()->addSubview(bar);
    show(root);
    EXPECT_TRUE(d.type("search", "rent"));
    EXPECT_EQ(bar->text(), "rent");
    EXPECT_TRUE(d.clearText("search"));
    EXPECT_EQ(bar->text(), "");
}
