#include "Platform/ui/TextField.h"

#include "Platform/ui/Application.h"
#include "Platform/ui/Label.h"

namespace ui {

std::size_t lastCharacterLength(const std::string& text) {
    if (text.empty()) return 0;
    std::size_t n = 1;
    while (n < text.size() && (static_cast<unsigned char>(text[text.size() - n]) & 0xC0) == 0x80) ++n;
    return n;
}

const char* keyboardName(KeyboardType k) {
    switch (k) {
        case KeyboardType::NumberPad: return "numeric";
        case KeyboardType::DecimalPad: return "decimal";
        case KeyboardType::PhonePad: return "tel";
        case KeyboardType::EmailAddress: return "email";
        case KeyboardType::URL: return "url";
        default: return "text";
    }
}

void TextField::setText(std::string text) {
    text_ = std::move(text);
    changed();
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
void TextField::setInputView(std::shared_ptr<View> v) {
    inputView_ = std::move(v);
    changed();
}
void TextField::setInputAccessoryView(std::shared_ptr<View> v) {
    accessoryView_ = std::move(v);
    changed();
}

bool TextField::becomeFirstResponder() {
    if (editing_) return true;
    if (!canBecomeFirstResponder()) return false;
    if (delegate_ && !delegate_->textFieldShouldBeginEditing(*this)) return false;
    auto& app = Application::shared();
    if (View* current = app.firstResponder(); current && current != this && !current->resignFirstResponder()) return false;
    auto keep = weak_from_this().lock();
    app.setFirstResponder(this);
    editing_ = true;
    if (clearsOnBegin_) text_.clear();
    changed();
    if (delegate_) delegate_->textFieldDidBeginEditing(*this);
    sendActions(ControlEvent::EditingDidBegin);
    return true;
}

bool TextField::resignFirstResponder() {
    if (!editing_) return true;
    if (delegate_ && !delegate_->textFieldShouldEndEditing(*this)) return false;
    auto keep = weak_from_this().lock();
    editing_ = false;
    auto& app = Application::shared();
    if (app.firstResponder() == this) app.setFirstResponder(nullptr);
    changed();
    if (delegate_) delegate_->textFieldDidEndEditing(*this);
    sendActions(ControlEvent::EditingDidEnd);
    return true;
}

bool TextField::replaceCharacters(TextRange range, const std::string& replacement) {
    if (!editing_ && !becomeFirstResponder()) return false;
    if (range.location > text_.size()) range.location = text_.size();
    if (range.location + range.length > text_.size()) range.length = text_.size() - range.location;
    if (delegate_ && !delegate_->textFieldShouldChangeCharacters(*this, range, replacement)) return false;
    text_.replace(range.location, range.length, replacement);
    changed();
    sendActions(ControlEvent::EditingChanged);
    return true;
}

bool TextField::insertText(const std::string& typed) { return replaceCharacters({text_.size(), 0}, typed); }

bool TextField::deleteBackward() {
    const std::size_t n = lastCharacterLength(text_);
    if (n == 0) return false;
    return replaceCharacters({text_.size() - n, n}, "");
}

void TextField::pressReturn() {
    auto keep = weak_from_this().lock();
    if (delegate_ && !delegate_->textFieldShouldReturn(*this)) return;
    sendActions(ControlEvent::EditingDidEndOnExit);
}

bool TextField::tap() {
    if (!isEnabled() || !isUserInteractionEnabled()) return false;
    fireTapGestures();
    return becomeFirstResponder();
}

void TextField::describe(fnd::Value& node) const {
    Control::describe(node);
    describeText(node, text_, font_, textColor_, alignment_);
    if (!placeholder_.empty()) node["placeholder"] = placeholder_;
    if (secure_) node["secure"] = true;
    node["keyboard"] = keyboardName(keyboard_);
    if (border_ != BorderStyle::None) node["border"] = border_ == BorderStyle::RoundedRect ? "rounded" : "line";
    if (editing_) node["focused"] = true;
    if (inputView_) node["customKeyboard"] = true;
    if (!autocorrection_) node["autocorrect"] = false;
    static const char* caps[] = {"none", "words", "sentences", "characters"};
    node["capitalize"] = caps[static_cast<int>(capitalization_)];
}

}  // namespace ui
