#pragma once
// An alert: title, message, buttons (the cancel button first), optional text inputs, a tag and a
// delegate that hears which button was pressed. show() puts it above everything else.
#include <functional>
#include <optional>
#include <vector>

#include "Platform/ui/ButtonPanel.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/TextField.h"

namespace ui {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView&, int /*index*/) {}
    virtual void alertViewWillDismissWithButtonIndex(AlertView&, int /*index*/) {}
    virtual void alertViewDidDismissWithButtonIndex(AlertView&, int /*index*/) {}
    virtual bool alertViewShouldEnableFirstOtherButton(AlertView&) { return true; }
};

enum class AlertViewStyle { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

class AlertView : public View {
public:
    AlertView(std::string title, std::string message, AlertViewDelegate* delegate = nullptr,
              std::optional<std::string> cancelButtonTitle = std::nullopt,
              std::vector<std::string> otherButtonTitles = {});
    static std::shared_ptr<AlertView> make(std::string title, std::string message,
                                           AlertViewDelegate* delegate = nullptr,
                                           std::optional<std::string> cancelButtonTitle = std::nullopt,
                                           std::vector<std::string> otherButtonTitles = {}) {
        return std::make_shared<AlertView>(std::move(title), std::move(message), delegate, std::move(cancelButtonTitle),
                                           std::move(otherButtonTitles));
    }
    ViewKind kind() const override { return ViewKind::Alert; }

    std::string title() const { return titleLabel_->text(); }
    void setTitle(std::string t) { titleLabel_->setText(std::move(t)); }
    std::string message() const { return messageLabel_->text(); }
    void setMessage(std::string m) { messageLabel_->setText(std::move(m)); }
    AlertViewDelegate* delegate() const { return delegate_; }
    void setDelegate(AlertViewDelegate* d) { delegate_ = d; }
    // Called after the delegate, for code that prefers a closure.
    void setHandler(std::function<void(AlertView&, int)> h) { handler_ = std::move(h); }

    int addButtonWithTitle(std::string title);
    int numberOfButtons() const { return panel_->numberOfButtons(); }
    std::string buttonTitleAtIndex(int i) const { return panel_->buttonTitle(i); }
    const ButtonPanel& panel() const { return *panel_; }
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int i) { cancelIndex_ = i; }
    int firstOtherButtonIndex() const;
    AlertViewStyle alertViewStyle() const { return style_; }
    void setAlertViewStyle(AlertViewStyle s);
    // The text inputs of the input styles (0: text or login, 1: password); nullptr otherwise.
    std::shared_ptr<TextField> textFieldAtIndex(int i) const;
    bool isVisible() const { return visible_; }

    void show();
    // Presses a button as the user would (delegate told) and closes the alert.
    void pressButton(int index);
    void dismissWithClickedButtonIndex(int index, bool animated = true);

    void layoutSubviews() override;
    void describe(fnd::Value& node) const override;

private:
    void close(int index, bool tellClicked);

    std::shared_ptr<ButtonPanel> panel_;
    // Title, message and fields, scrolled when they do not fit above the buttons on the screen.
    std::shared_ptr<ScrollView> body_;
    std::shared_ptr<Label> titleLabel_, messageLabel_;
    std::vector<std::shared_ptr<TextField>> fields_;
    AlertViewDelegate* delegate_;
    std::function<void(AlertView&, int)> handler_;
    int cancelIndex_ = -1;
    AlertViewStyle style_ = AlertViewStyle::Default;
    bool visible_ = false;
};

using AlertViewPtr = std::shared_ptr<AlertView>;

}  // namespace ui
