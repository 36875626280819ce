/*
 * Declares a bar that owns one text field and keeps no copy of its text: text, placeholder and
 * focus calls all go straight to that field. The bar is itself the field's delegate and translates
 * what it hears into SearchBarDelegate calls.
 */
#pragma once
// A search field with an optional cancel button; the delegate hears each change and the search key.
#include "Platform/ui/TextField.h"

namespace ui {

class SearchBar;

// Each call has an empty body, so an implementer overrides only those it needs.
class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual void searchBarTextDidBeginEditing(SearchBar&) {}
    virtual void searchBarTextDidChange(SearchBar&, const std::string& /*text*/) {}
    virtual void searchBarSearchButtonClicked(SearchBar&) {}
    virtual void searchBarCancelButtonClicked(SearchBar&) {}
    virtual void searchBarTextDidEndEditing(SearchBar&) {}
};

// The field's delegate interface is inherited privately, so callers of the bar cannot use it as
// one.
class SearchBar : public View, private TextFieldDelegate {
public:
    explicit SearchBar(Rect frame = {});
    ViewKind kind() const override { return ViewKind::SearchBar; }

    std::string text() const { return field_->text(); }
    void setText(std::string text);
    std::string placeholder() const { return field_->placeholder(); }
    void setPlaceholder(std::string p) { field_->setPlaceholder(std::move(p)); }
    bool showsCancelButton() const { return showsCancel_; }
    void setShowsCancelButton(bool on, bool animated = false);
    SearchBarDelegate* delegate() const { return delegate_; }
    void setDelegate(SearchBarDelegate* d) { delegate_ = d; }
    std::shared_ptr<TextField> textField() const { return field_; }

    bool canBecomeFirstResponder() const override { return true; }
    // Focus belongs to the inner field, which does the typing; the bar only forwards the request.
    bool becomeFirstResponder() override { return field_->becomeFirstResponder(); }
    bool resignFirstResponder() override { return field_->resignFirstResponder(); }
    // Input: the search key and the cancel button.
    void pressSearch();
    void pressCancel();

    void layoutSubviews() override;
    std::string displayedText() const override { return text(); }
    void describe(fnd::Value& node) const override;

private:
    void textFieldDidBeginEditing(TextField&) override;
    void textFieldDidEndEditing(TextField&) override;
    bool textFieldShouldReturn(TextField&) override;

    // Created in the constructor and not replaced later, so the inline calls above use it without
    // a null check.
    std::shared_ptr<TextField> field_;
    bool showsCancel_ = false;
    // Not owned, and may be null; it must stay valid until it is replaced or cleared.
    SearchBarDelegate* delegate_ = nullptr;
};

}  // namespace ui
