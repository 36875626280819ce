#include "Platform/ui/TextInput.h"

#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/NumberFormatter.h"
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
    notice_.clear();
    editedView().redraw();
}

void TextInput::setMaxLength(std::size_t characters) {
    maxLength_ = characters;
    editedView().redraw();
}

std::string TextInput::fitted(TextRange range, const std::string& replacement) const {
    if (maxLength_ == 0 || replacement.empty()) return replacement;
    const std::string_view before = std::string_view(text_).substr(0, range.location);
    const std::string_view after = std::string_view(text_).substr(range.location + range.length);
    const auto length = [&](std::string_view typed) {
        return fnd::graphemeCount(std::string(before).append(typed).append(after));
    };
    if (length(replacement) <= maxLength_) return replacement;
    const std::size_t kept = fnd::graphemeCount(before) + fnd::graphemeCount(after);
    std::string typed = fnd::firstGraphemes(replacement, maxLength_ > kept ? maxLength_ - kept : 0);
    // Characters can join where the texts meet (a flag's halves): never more than the maximum.
    while (!typed.empty() && length(typed) > maxLength_)
        typed = fnd::firstGraphemes(typed, fnd::graphemeCount(typed) - 1);
    return typed;
}

void TextInput::setCutNotice(bool cut) {
    std::string notice;
    if (cut)
        notice = fnd::format(L("Only %@ characters fit here: the rest was left out."),
                             fnd::NumberFormatter::count(static_cast<long long>(maxLength_)));
    if (notice == notice_) return;
    notice_ = std::move(notice);
    editedView().redraw();
}

void TextInput::sayRefused(std::string why) {
    if (why == notice_) return;
    notice_ = std::move(why);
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
    notice_.clear();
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
    const std::string typed = fitted(range, replacement);
    if (typed.empty() && !replacement.empty() && range.length == 0) {
        setCutNotice(true);  // nothing of it fits
        return false;
    }
    // A change refused for a reason of its own says nothing of the bound.
    if (!shouldChange(range, typed)) return false;
    setCutNotice(typed.size() < replacement.size());
    text_.replace(range.location, range.length, typed);
    editedView().redraw();
    didChange();
    return true;
}

bool TextInput::insertText(const std::string& typed) { return replaceCharacters({text_.size(), 0}, typed); }

bool TextInput::deleteBackward() {
    const std::size_t n = fnd::lastCharacterLength(text_);
    return n && replaceCharacters({text_.size() - n, n}, "");
}

namespace {

// What changed between two texts: the stretch of `from` between their common start and common
// end (whole characters), and what `to` has there instead.
struct Replacement {
    TextRange range;
    std::string text;
};

Replacement differingMiddle(const std::string& from, const std::string& to) {
    std::size_t prefix = 0;
    while (prefix < from.size() && prefix < to.size() && from[prefix] == to[prefix]) ++prefix;
    while (prefix > 0 && continuesCharacter(from[prefix])) --prefix;
    std::size_t suffix = 0;
    while (suffix < from.size() - prefix && suffix < to.size() - prefix &&
           from[from.size() - 1 - suffix] == to[to.size() - 1 - suffix])
        ++suffix;
    while (suffix > 0 && continuesCharacter(from[from.size() - suffix])) --suffix;
    return {{prefix, from.size() - prefix - suffix}, to.substr(prefix, to.size() - prefix - suffix)};
}

}  // namespace

bool TextInput::editTo(const std::string& newText) {
    const Replacement change = differingMiddle(text_, newText);
    if (change.range.length == 0 && change.text.empty()) return editedView().becomeFirstResponder();
    return replaceCharacters(change.range, change.text);
}

bool TextInput::editFrom(const std::string& base, const std::string& newText) {
    if (base == text_) return editTo(newText);
    const Replacement typed = differingMiddle(base, newText);
    if (typed.range.length == 0 && typed.text.empty()) return editedView().becomeFirstResponder();
    // Where `base` and this text differ: a stretch of this text (maybe empty) that `base` has as
    // `drift.text` (a change refused or not yet heard of, or the program's own). A place in `base`
    // before or after that stretch is the same place here; one inside it is its end here.
    const Replacement drift = differingMiddle(text_, base);
    const std::size_t driftStart = drift.range.location;
    const auto here = [&](std::size_t place) {
        if (place <= driftStart) return place;
        if (place >= driftStart + drift.text.size()) return place - drift.text.size() + drift.range.length;
        return driftStart + drift.range.length;
    };
    const std::size_t start = here(typed.range.location);
    const std::size_t end = here(typed.range.location + typed.range.length);
    return replaceCharacters({start, end - start}, typed.text);
}

}  // namespace ui
