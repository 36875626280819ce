/*
 * Keeps a text field's settings, passes its editing events on and describes it for drawing.
 * Setters store the value and call changed(). The "should" hooks ask the delegate and allow the
 * step when there is none; the begin and end hooks tell the delegate first and then send the
 * control event, so action handlers run after the delegate has reacted.
 */
#include "Platform/ui/TextField.h"

#include "Platform/ui/Application.h"
#include "Platform/ui/Label.h"

namespace ui {

// The default also covers keyboard types without a case of their own, which get the plain text
// keyboard.
const char* keyboardName(KeyboardType k) {
    switch (k) {
        case KeyboardType::NumberPad:
            return "numeric";
        case KeyboardType::DecimalPad:
            return "decimal";
        case KeyboardType::PhonePad:
            return "tel";
        case KeyboardType::EmailAddress:
            return "email";
        case KeyboardType::URL:
            return "url";
        default:
            return "text";
    }
}

void TextField::setPlaceholder(std::string p) {
    placeholder_ = std::move(p);
    changed();
}
void TextField::setSecureTextEntry(bool on) {
    secure_ = on;
    changed();
}
void TextField::setKeyboardType(KeyboardType k) {
    keyboard_ = k;
    changed();
}
void TextField::setAutocorrection(bool on) {
    autocorrection_ = on;
    changed();
}
void TextField::setAutocapitalizationType(AutocapitalizationType t) {
    capitalization_ = t;
    changed();
}
void TextField::setBorderStyle(BorderStyle b) {
    border_ = b;
    changed();
}
void TextField::setFont(Font f) {
    font_ = std::move(f);
    changed();
}
void TextField::setTextColor(Color c) {
    textColor_ = c;
    changed();
}
void TextField::setTextAlignment(TextAlignment a) {
    alignment_ = a;
    changed();
}
void TextField::setTakesTyping(bool on) {
    takesTyping_ = on;
    changed();
}

void TextField::setInputView(std::shared_ptr<View> v) {
    inputView_ = std::move(v);
    changed();
}
void TextField::setInputAccessoryView(std::shared_ptr<View> v) {
    accessoryView_ = std::move(v);
    changed();
}

bool TextField::shouldBeginEditing() { return !delegate_ || delegate_->textFieldShouldBeginEditing(*this); }

void TextField::didBeginEditing() {
    // Clearing comes first, so the delegate and the action handlers already see an empty text. No
    // EditingChanged event is sent from here for it.
    if (clearsOnBegin_) text_.clear();
    if (delegate_) delegate_->textFieldDidBeginEditing(*this);
    sendActions(ControlEvent::EditingDidBegin);
}

bool TextField::shouldChange(TextRange range, const std::string& replacement) {
    return !delegate_ || delegate_->textFieldShouldChangeCharacters(*this, range, replacement);
}

// Only action handlers hear of the finished change; the delegate had its say beforehand in
// shouldChange.
void TextField::didChange() { sendActions(ControlEvent::EditingChanged); }

bool TextField::shouldEndEditing() { return !delegate_ || delegate_->textFieldShouldEndEditing(*this); }

void TextField::didEndEditing() {
    if (delegate_) delegate_->textFieldDidEndEditing(*this);
    sendActions(ControlEvent::EditingDidEnd);
}

void TextField::pressReturn() {
    // The delegate or an action may drop the last reference to this field, so it is held until the
    // method ends. Locking the weak pointer gives null, not an exception, for a field that no
    // shared pointer owns.
    auto keep = weak_from_this().lock();
    // A delegate that answers false stops the EditingDidEndOnExit event.
    if (delegate_ && !delegate_->textFieldShouldReturn(*this)) return;
    sendActions(ControlEvent::EditingDidEndOnExit);
}

bool TextField::tap() {
    if (!isEnabled() || !isUserInteractionEnabled()) return false;
    // Gestures fire before the field asks for focus, and they fire even if focus is then refused;
    // the result reports only the focus.
    fireTapGestures();
    return becomeFirstResponder();
}

void TextField::describe(fnd::Value& node) const {
    Control::describe(node);
    describeText(node, text_, font_, textColor_, alignment_);
    if (!placeholder_.empty()) node["placeholder"] = placeholder_;
    if (!notice().empty()) node["notice"] = notice();
    if (secure_) node["secure"] = true;
    node["keyboard"] = keyboardName(keyboard_);
    // Every style other than None and RoundedRect is drawn as a line.
    if (border_ != BorderStyle::None) node["border"] = border_ == BorderStyle::RoundedRect ? "rounded" : "line";
    if (isEditing()) node["focused"] = true;
    if (!takesTyping_) node["readonly"] = true;
    if (inputView_) node["customKeyboard"] = true;
    // Written only when off, so a missing entry means that autocorrection is on.
    if (!autocorrection_) node["autocorrect"] = false;
    static const char* caps[] = {"none", "words", "sentences", "characters"};
    // The enum value is the index, so the names must stay in the enum's order and a new value
    // needs a name here, or the read runs past the array.
    node["capitalize"] = caps[static_cast<int>(capitalization_)];
}

}  // namespace ui
