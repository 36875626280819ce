#include "Platform/ui/TextView.h"

#include "Platform/ui/Application.h"
#include "Platform/ui/Label.h"

namespace ui {

void TextView::setText(std::string text) {
    text_ = std::move(text);
    changed();
}
void TextView::setFont(Font f) {
    font_ = std::move(f);
    changed();
}
void TextView::setTextColor(Color c) {
    textColor_ = c;
    changed();
}
void TextView::setTextAlignment(TextAlignment a) {
    alignment_ = a;
    changed();
}
void TextView::setEditable(bool on) {
    editable_ = on;
    changed();
}

bool TextView::becomeFirstResponder() {
    if (editing_) return true;
    if (!canBecomeFirstResponder()) return false;
    if (delegate_ && !delegate_->textViewShouldBeginEditing(*this)) return false;
    auto& app = Application::shared();
    if (View* current = app.firstResponder(); current && current != this && !current->resignFirstResponder()) return false;
    auto keep = weak_from_this().lock();
    app.setFirstResponder(this);
    editing_ = true;
    changed();
    if (delegate_) delegate_->textViewDidBeginEditing(*this);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!editing_) return true;
    if (delegate_ && !delegate_->textViewShouldEndEditing(*this)) return false;
    auto keep = weak_from_this().lock();
    editing_ = false;
    auto& app = Application::shared();
    if (app.firstResponder() == this) app.setFirstResponder(nullptr);
    changed();
    if (delegate_) delegate_->textViewDidEndEditing(*this);
    return true;
}

bool TextView::replaceCharacters(TextRange range, const std::string& replacement) {
    if (!editing_ && !becomeFirstResponder()) return false;
    if (range.location > text_.size()) range.location = text_.size();
    if (range.location + range.length > text_.size()) range.length = text_.size() - range.location;
    if (delegate_ && !delegate_->textViewShouldChangeText(*this, range, replacement)) return false;
    text_.replace(range.location, range.length, replacement);
    changed();
    if (delegate_) delegate_->textViewDidChange(*this);
    return true;
}

bool TextView::insertText(const std::string& typed) { return replaceCharacters({text_.size(), 0}, typed); }

bool TextView::deleteBackward() {
    const std::size_t n = lastCharacterLength(text_);
    return n && replaceCharacters({text_.size() - n, n}, "");
}

bool TextView::tap() {
    fireTapGestures();
    return becomeFirstResponder();
}

void TextView::describe(fnd::Value& node) const {
    View::describe(node);
    describeText(node, text_, font_, textColor_, alignment_);
    if (!editable_) node["readonly"] = true;
    if (editing_) node["focused"] = true;
}

}  // namespace ui
