#pragma once
// A one-line text field. Typing goes through the delegate one change at a time, as the keyboard
// would: begin editing, should-change for each keystroke (byte ranges of the UTF-8 text), return, end.
#include <optional>

#include "Platform/ui/Control.h"
#include "Platform/ui/TextInput.h"

namespace ui {

class TextField;

enum class KeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    EmailAddress,
    DecimalPad
};
enum class ReturnKeyType { Default, Go, Next, Done, Search, Send };
enum class BorderStyle { None, Line, Bezel, RoundedRect };
enum class AutocapitalizationType { None, Words, Sentences, AllCharacters };
enum class KeyboardAppearance { Default, Dark, Light };

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldChangeCharacters(TextField&, TextRange, const std::string& /*replacement*/) {
        return true;
    }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
};

class TextField : public Control, public TextInput {
public:
    using Control::Control;
    ViewKind kind() const override { return ViewKind::TextField; }

    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p);
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool on);
    KeyboardType keyboardType() const { return keyboard_; }
    void setKeyboardType(KeyboardType k);
    ReturnKeyType returnKeyType() const { return returnKey_; }
    void setReturnKeyType(ReturnKeyType k) { returnKey_ = k; }
    BorderStyle borderStyle() const { return border_; }
    void setBorderStyle(BorderStyle b);
    bool autocorrection() const { return autocorrection_; }
    void setAutocorrection(bool on);
    AutocapitalizationType autocapitalizationType() const { return capitalization_; }
    void setAutocapitalizationType(AutocapitalizationType t);
    KeyboardAppearance keyboardAppearance() const { return keyboardAppearance_; }
    void setKeyboardAppearance(KeyboardAppearance k) { keyboardAppearance_ = k; }
    bool clearsOnBeginEditing() const { return clearsOnBegin_; }
    void setClearsOnBeginEditing(bool on) { clearsOnBegin_ = on; }
    Font font() const { return font_; }
    void setFont(Font f);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    TextFieldDelegate* delegate() const { return delegate_; }
    void setDelegate(TextFieldDelegate* d) { delegate_ = d; }
    // A custom keyboard (the amount pad) shown instead of the system keyboard while editing.
    std::shared_ptr<View> inputView() const { return inputView_; }
    void setInputView(std::shared_ptr<View> v);
    std::shared_ptr<View> inputAccessoryView() const { return accessoryView_; }
    void setInputAccessoryView(std::shared_ptr<View> v);
    // A field whose value is chosen elsewhere (a picker, the amount pad) only shows it: it never
    // takes the keyboard, so no typing reaches it and the page leaves it out of Tab's order.
    bool takesTyping() const { return takesTyping_; }
    void setTakesTyping(bool on);

    bool canBecomeFirstResponder() const override { return isEnabled() && takesTyping_; }
    bool becomeFirstResponder() override { return beginEditing(); }
    bool resignFirstResponder() override { return finishEditing(); }
    // The return key: asks the delegate, then sends EditingDidEndOnExit.
    void pressReturn();

    bool tap() override;
    std::string displayedText() const override { return secure_ ? std::string() : text_; }
    void describe(fnd::Value& node) const override;

private:
    View& editedView() override { return *this; }
    bool shouldBeginEditing() override;
    void didBeginEditing() override;
    bool shouldChange(TextRange range, const std::string& replacement) override;
    void didChange() override;
    bool shouldEndEditing() override;
    void didEndEditing() override;

    std::string placeholder_;
    bool secure_ = false;
    KeyboardType keyboard_ = KeyboardType::Default;
    ReturnKeyType returnKey_ = ReturnKeyType::Default;
    BorderStyle border_ = BorderStyle::None;
    bool clearsOnBegin_ = false;
    bool autocorrection_ = true;
    AutocapitalizationType capitalization_ = AutocapitalizationType::Sentences;
    KeyboardAppearance keyboardAppearance_ = KeyboardAppearance::Default;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    bool takesTyping_ = true;
    TextFieldDelegate* delegate_ = nullptr;
    std::shared_ptr<View> inputView_;
    std::shared_ptr<View> accessoryView_;
};

const char* keyboardName(KeyboardType k);

}  // namespace ui
