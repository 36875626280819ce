#pragma once
// Text editing written once for one-line fields (TextField) and text areas (TextView): the text,
// taking and giving up the keyboard, and keystrokes as byte ranges of the UTF-8 text. The class
// that mixes it in answers the hooks: whether editing may begin, change or end, and what follows.
#include <string>

#include "Platform/ui/View.h"

namespace ui {

struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
};

class TextInput {
public:
    virtual ~TextInput() = default;

    const std::string& text() const { return text_; }
    // Sets the text as the program does: the hooks are not asked, and the text is kept whole.
    void setText(std::string text);
    bool isEditing() const { return editing_; }
    // The most characters typing may leave in it (0: no limit), counted as a person sees them (an
    // emoji, a flag, a letter with its accents: one each). What is typed or pasted past it is cut
    // off at a character and the field says so (notice()); a keystroke with nothing left that
    // fits is refused. A longer text the program sets stays whole, and typing may shorten it.
    std::size_t maxLength() const { return maxLength_; }
    void setMaxLength(std::size_t characters);
    // What the field says beside it: that it cut what was typed or pasted, or why its owner refused
    // a change or a Return (sayRefused); "" once the next change went in whole, editing ended or
    // the program set the text.
    const std::string& notice() const { return notice_; }
    // The owner refused what the person typed or confirmed: the field says why, beside it.
    void sayRefused(std::string why);

    // Keyboard input; begins editing first. Each answers whether the change was let through.
    bool replaceCharacters(TextRange range, const std::string& replacement);
    bool insertText(const std::string& typed);
    bool deleteBackward();
    // Replaces the whole text as one edit (the page sends whole values): the differing middle
    // becomes one replacement the hooks may refuse; an equal text only begins editing.
    bool editTo(const std::string& newText);
    // The same from a page whose field went from `base` to `newText`: only that change is made
    // here, where this text may differ from `base` (a change of the page's that was refused, or
    // one the page has not heard of yet). An earlier refusal then costs no later keystroke.
    bool editFrom(const std::string& base, const std::string& newText);

protected:
    // The focus steps behind becomeFirstResponder and resignFirstResponder.
    bool beginEditing();
    bool finishEditing();

    // The view being edited (the class that mixes this in).
    virtual View& editedView() = 0;
    virtual bool shouldBeginEditing() { return true; }
    // Editing has begun (the text may still be cleared here).
    virtual void didBeginEditing() {}
    virtual bool shouldChange(TextRange, const std::string& /*replacement*/) { return true; }
    virtual void didChange() {}
    virtual bool shouldEndEditing() { return true; }
    virtual void didEndEditing() {}

    std::string text_;

private:
    // The replacement, cut to what fits the maximum length where `range` is replaced.
    std::string fitted(TextRange range, const std::string& replacement) const;

    void setCutNotice(bool cut);

    bool editing_ = false;
    std::size_t maxLength_ = 0;
    std::string notice_;
};

// The text input a view edits: the view itself, or the field of a search bar; nullptr for others.
TextInput* textInputOf(View& view);

}  // namespace ui
