/*
 * Wraps a text field and passes its events on to the search bar's own delegate. Text changes
 * arrive through a control target, while focus and the return key arrive through the field's
 * delegate calls.
 */
#include "Platform/ui/SearchBar.h"

#include "Platform/foundation/Localize.h"

namespace ui {

SearchBar::SearchBar(Rect frame) : View(frame), field_(std::make_shared<TextField>()) {
    // A frame without a height gets the standard 44.
    if (frame.height == 0) setFrame({frame.x, frame.y, frame.width, 44});
    field_->setBorderStyle(BorderStyle::RoundedRect);
    field_->setPlaceholder(L("Search"));
    field_->setReturnKeyType(ReturnKeyType::Search);
    field_->setDelegate(this);
    field_->addTarget(
        [this](Control&) {
            if (delegate_) delegate_->searchBarTextDidChange(*this, field_->text());
        },
        ControlEvent::EditingChanged);
    setBackgroundColor(Color::rgb(201, 201, 206));
    addSubview(field_);
    // Places the field at once, without waiting for a layout pass.
    layoutSubviews();
}

void SearchBar::layoutSubviews() {
    const Rect b = bounds();
    // The cancel button takes 64 from the right: a bar of 320 by 44 leaves the field 240 by 28
    // with it, 304 by 28 without.
    field_->setFrame({8, 8, b.width - 16 - (showsCancel_ ? 64 : 0), b.height - 16});
}

void SearchBar::setText(std::string text) { field_->setText(std::move(text)); }

void SearchBar::setShowsCancelButton(bool on, bool) {
    showsCancel_ = on;
    layoutSubviews();
    changed();
}

// Sent through the field, so it takes the same path as its return key.
void SearchBar::pressSearch() { field_->pressReturn(); }

void SearchBar::pressCancel() {
    if (delegate_) delegate_->searchBarCancelButtonClicked(*this);
}

void SearchBar::textFieldDidBeginEditing(TextField&) {
    if (delegate_) delegate_->searchBarTextDidBeginEditing(*this);
}
void SearchBar::textFieldDidEndEditing(TextField&) {
    if (delegate_) delegate_->searchBarTextDidEndEditing(*this);
}
bool SearchBar::textFieldShouldReturn(TextField&) {
    if (delegate_) delegate_->searchBarSearchButtonClicked(*this);
    return true;
}

void SearchBar::describe(fnd::Value& node) const {
    View::describe(node);
    if (showsCancel_) node["cancel"] = L("Cancel");
    node["tint"] = tintColor().css();
}

}  // namespace ui
