/*
 * Joins a scrolling view to the shared editing code: TextInput holds the text and the editing
 * state and runs each focus step and keystroke, and this class answers its hooks by asking the
 * delegate. A keystroke passes through shouldChange before the text is replaced and didChange
 * after it. Text set by the program goes past the delegate.
 */
#pragma once
// A multi-line text area (notes). Typing goes through the delegate like a text field's.
#include "Platform/ui/Geometry.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/TextInput.h"

namespace ui {

class TextView;

// The defaults allow everything, so an owner overrides only the calls it cares about.
class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    // The range counts bytes of the text before the change, and the replacement has already been
    // cut to the maximum length.
    virtual bool textViewShouldChangeText(TextView&, TextRange, const std::string& /*replacement*/) { return true; }
    virtual void textViewDidChange(TextView&) {}
    // Answering false stops finishEditing before it changes anything.
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
};

class TextView : public ScrollView, public TextInput {
public:
    using ScrollView::ScrollView;
    ViewKind kind() const override { return ViewKind::TextView; }

    Font font() const { return font_; }
    void setFont(Font f);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    bool isEditable() const { return editable_; }
    void setEditable(bool on);
    TextViewDelegate* delegate() const { return delegate_; }
    void setDelegate(TextViewDelegate* d) { delegate_ = d; }

    // Asked again at each keystroke, not only when editing begins.
    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override { return beginEditing(); }
    bool resignFirstResponder() override { return finishEditing(); }

    bool tap() override;
    std::string displayedText() const override { return text_; }
    void describe(fnd::Value& node) const override;

private:
    View& editedView() override { return *this; }
    bool shouldBeginEditing() override;
    void didBeginEditing() override;
    bool shouldChange(TextRange range, const std::string& replacement) override;
    void didChange() override;
    bool shouldEndEditing() override;
    void didEndEditing() override;

    Font font_ = Font::system(14);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    bool editable_ = true;
    // Not owned: the delegate must outlive this view or be cleared with setDelegate(nullptr).
    TextViewDelegate* delegate_ = nullptr;
};

}  // namespace ui
