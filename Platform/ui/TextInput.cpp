#include "Platform/ui/TextInput.h"

#include "Platform/foundation/Utf8.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/SearchBar.h"

namespace ui {

namespace {
bool continuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

TextInput* textInputOf(View& view) {
    if (auto* s = dynamic_cast<SearchBar*>(&view)) return s->textField().get();
    return dynamic_cast<TextInput*>(&view);
}

void TextInput::setText(std::string text) {
    text_ = std::move(text);
    editedView().redraw();
}

bool TextInput::beginEditing() {
    if (editing_) return true;
    View& view = editedView();
    if (!view.canBecomeFirstResponder() || !shouldBeginEditing()) return false;
    auto& app = Application::shared();
    if (View* current = app.firstResponder(); current && current != &view && !current->resignFirstResponder())
        return false;
    auto keep = view.weak_from_this().lock();
    app.setFirstResponder(&view);
    editing_ = true;
    didBeginEditing();
    view.redraw();
    return true;
}

bool TextInput::finishEditing() {
    if (!editing_) return true;
    if (!shouldEndEditing()) return false;
    View& view = editedView();
    auto keep = view.weak_from_this().lock();
    editing_ = false;
    auto& app = Application::shared();
    if (app.firstResponder() == &view) app.setFirstResponder(nullptr);
    view.redraw();
    didEndEditing();
    return true;
}

bool TextInput::replaceCharacters(TextRange range, const std::string& replacement) {
    // A field disabled (or made read-only) while it was being edited takes no more keystrokes.
    if (!editedView().canBecomeFirstResponder()) return false;
    if (!editing_ && !editedView().becomeFirstResponder()) return false;
    if (range.location > text_.size()) range.location = text_.size();
    if (range.location + range.length > text_.size()) range.length = text_.size() - range.location;
    if (!shouldChange(range, replacement)) return false;
    text_.replace(range.location, range.length, replacement);
    editedView().redraw();
    didChange();
    return true;
}

bool TextInput::insertText(const std::string& typed) { return replaceCharacters({text_.size(), 0}, typed); }

bool TextInput::deleteBackward() {
    const std::size_t n = fnd::lastCharacterLength(text_);
    return n && replaceCharacters({text_.size() - n, n}, "");
}

bool TextInput::editTo(const std::string& newText) {
    const std::string& old = text_;
    std::size_t prefix = 0;
    while (prefix < old.size() && prefix < newText.size() && old[prefix] == newText[prefix]) ++prefix;
    while (prefix > 0 && continuesCharacter(old[prefix])) --prefix;
    std::size_t suffix = 0;
    while (suffix < old.size() - prefix && suffix < newText.size() - prefix &&
           old[old.size() - 1 - suffix] == newText[newText.size() - 1 - suffix])
        ++suffix;
    while (suffix > 0 && continuesCharacter(old[old.size() - suffix])) --suffix;
    const TextRange range{prefix, old.size() - prefix - suffix};
    const std::string replacement = newText.substr(prefix, newText.size() - prefix - suffix);
    if (range.length == 0 && replacement.empty()) return editedView().becomeFirstResponder();
    return replaceCharacters(range, replacement);
}

}  // namespace ui
