/*
 * Passes the editing hooks on to the delegate and describes the text area for drawing. Without a
 * delegate, every question is answered yes and every notification is dropped.
 */
#include "Platform/ui/TextView.h"

#include "Platform/ui/Label.h"

namespace ui {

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
// Switching this off during editing does not give up the keyboard, but replaceCharacters refuses
// further keystrokes because canBecomeFirstResponder is now false.
void TextView::setEditable(bool on) {
    editable_ = on;
    changed();
}

bool TextView::shouldBeginEditing() { return !delegate_ || delegate_->textViewShouldBeginEditing(*this); }

void TextView::didBeginEditing() {
    if (delegate_) delegate_->textViewDidBeginEditing(*this);
}

bool TextView::shouldChange(TextRange range, const std::string& replacement) {
    return !delegate_ || delegate_->textViewShouldChangeText(*this, range, replacement);
}

void TextView::didChange() {
    if (delegate_) delegate_->textViewDidChange(*this);
}

bool TextView::shouldEndEditing() { return !delegate_ || delegate_->textViewShouldEndEditing(*this); }

void TextView::didEndEditing() {
    if (delegate_) delegate_->textViewDidEndEditing(*this);
}

// Gestures fire first, whatever comes of the focus. The answer is true also when the area was
// already being edited.
bool TextView::tap() {
    fireTapGestures();
    return becomeFirstResponder();
}

void TextView::describe(fnd::Value& node) const {
    View::describe(node);
    describeText(node, text_, font_, textColor_, alignment_);
    if (!editable_) node["readonly"] = true;
    if (isEditing()) node["focused"] = true;
    if (!notice().empty()) node["notice"] = notice();
}

}  // namespace ui
