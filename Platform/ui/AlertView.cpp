/*
 * Builds a modal alert from a scrolling body (title, message, text fields) and a panel of buttons,
 * and shows it as an overlay on the application's window. Changing the style or adding a button
 * lays the alert out again, since both alter the room left for the body. Button presses and
 * dismissals from code meet in close, which calls the delegate in a fixed order, removes the
 * overlay and calls the handler last.
 */
#include "Platform/ui/AlertView.h"

#include <algorithm>

#include "Platform/foundation/Localize.h"
#include "Platform/ui/ActionSheet.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/ViewController.h"
#include "Platform/ui/Window.h"

namespace ui {

AlertView::AlertView(std::string title, std::string message, AlertViewDelegate* delegate,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : panel_(std::make_shared<ButtonPanel>(ViewKind::AlertPanel, [this](int index) { pressButton(index); })),
      body_(std::make_shared<ScrollView>()),
      titleLabel_(std::make_shared<Label>(Rect{}, std::move(title))),
      messageLabel_(std::make_shared<Label>(Rect{}, std::move(message))),
      delegate_(delegate) {
    setBackgroundColor(Color::white(0, 0.4));
    panel_->setBackgroundColor(Color::white(0.97, 0.98));
    panel_->setCornerRadius(12);
    panel_->setClipsToBounds(true);
    titleLabel_->setFont(Font::boldSystem(17));
    messageLabel_->setFont(Font::system(13));
    for (auto* l : {titleLabel_.get(), messageLabel_.get()}) {
        l->setTextAlignment(TextAlignment::Center);
        l->setNumberOfLines(0);
    }
    addSubview(panel_);
    panel_->addSubview(body_);
    body_->addSubview(titleLabel_);
    body_->addSubview(messageLabel_);
    if (cancelButtonTitle) {
        addButtonWithTitle(*cancelButtonTitle);
        // The cancel button is added first and so has index 0; without one, cancelIndex_ stays -1
        // and the others start at 0.
        cancelIndex_ = 0;
    }
    for (auto& t : otherButtonTitles) addButtonWithTitle(t);
}

int AlertView::addButtonWithTitle(std::string title) {
    const int index = panel_->addButton(std::move(title));
    // The number of buttons decides between one row and a column, and with it the height left for
    // the body.
    layoutSubviews();
    return index;
}

int AlertView::firstOtherButtonIndex() const {
    for (int i = 0; i < numberOfButtons(); ++i)
        if (i != cancelIndex_) return i;
    return -1;
}

void AlertView::setAlertViewStyle(AlertViewStyle s) {
    style_ = s;
    // Old fields are removed even when the style stays the same, so text typed into them is gone
    // after this call.
    for (auto& f : fields_) f->removeFromSuperview();
    fields_.clear();
    auto field = [this](const std::string& placeholder, bool secure) {
        auto f = std::make_shared<TextField>();
        f->setBorderStyle(BorderStyle::Line);
        f->setFont(Font::system(13));
        f->setPlaceholder(placeholder);
        f->setSecureTextEntry(secure);
        // The order of adding is the index that textFieldAtIndex uses: login 0, password 1.
        fields_.push_back(f);
        body_->addSubview(f);
    };
    switch (s) {
        case AlertViewStyle::Default:
            break;
        case AlertViewStyle::PlainTextInput:
            field("", false);
            break;
        case AlertViewStyle::SecureTextInput:
            field("", true);
            break;
        case AlertViewStyle::LoginAndPasswordInput:
            field(L("Login"), false);
            field(L("Password"), true);
            break;
    }
    layoutSubviews();
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(int i) const {
    return i >= 0 && i < static_cast<int>(fields_.size()) ? fields_[i] : nullptr;
}

void AlertView::show() {
    if (visible_) return;
    visible_ = true;
    // Roles are given here because setCancelButtonIndex only stores the number and may be called
    // after the buttons were added.
    for (int i = 0; i < numberOfButtons(); ++i) panel_->button(i).setRole(i == cancelIndex_ ? "cancel" : "");
    Application::shared().window().addOverlay(shared_from_this(), OverlayLevel::Alert);
    // Focus is asked for only once the alert is in the window.
    if (!fields_.empty()) fields_.front()->becomeFirstResponder();
}

void AlertView::pressButton(int index) { close(index, true); }

void AlertView::dismissWithClickedButtonIndex(int index, bool) { close(index, false); }

// A press reports clicked, will dismiss, did dismiss and then the handler; a dismissal from code
// leaves out the clicked call and the handler. A second close after the alert has gone does
// nothing.
void AlertView::close(int index, bool tellClicked) {
    if (!visible_) return;
    // Keeps the alert alive until the last callback, as removeOverlay may drop the window's
    // reference, the last one.
    auto keep = weak_from_this().lock();
    auto keepDelegate = retainScreenOf(delegate_);
    if (tellClicked && delegate_) delegate_->alertViewClickedButtonAtIndex(*this, index);
    if (delegate_) delegate_->alertViewWillDismissWithButtonIndex(*this, index);
    // The fields give up focus while they are still part of the window.
    for (auto& f : fields_) f->resignFirstResponder();
    visible_ = false;
    Application::shared().window().removeOverlay(*this);
    if (delegate_) delegate_->alertViewDidDismissWithButtonIndex(*this, index);
    if (tellClicked && handler_) handler_(*this, index);
}

void AlertView::layoutSubviews() {
    const Rect b = bounds();
    const double w = 270, inner = w - 32;
    double y = 19;
    const double th = wrappedTextHeight(titleLabel_->text(), titleLabel_->font(), inner);
    titleLabel_->setFrame({16, y, inner, th});
    // The gap of 4 belongs to the title and falls away with an empty one.
    y += th + (th > 0 ? 4 : 0);
    const double mh = wrappedTextHeight(messageLabel_->text(), messageLabel_->font(), inner);
    messageLabel_->setFrame({16, y, inner, mh});
    y += mh + 16;
    for (auto& f : fields_) {
        f->setFrame({16, y, inner, 26});
        // Fields are 26 high in steps of 30, which leaves 4 between them.
        y += 30;
    }
    if (!fields_.empty()) y += 8;
    // The buttons always show; what is above them scrolls when the whole would not fit.
    const bool sideBySide = numberOfButtons() == 2;
    // Two buttons share one row of 44; any other number is stacked at 44 each.
    const double buttons = sideBySide ? 44 : 44.0 * numberOfButtons();
    const double margin = 20;
    // In a height of 480, a title of 20 and a message of 400 make y 459. Three buttons take 132,
    // which leaves 480 - 40 - 132 = 308 for the body, so it scrolls, and the panel is 440 high
    // with its top at 20.
    const double bodyHeight = std::min(y, std::max(0.0, b.height - 2 * margin - buttons));
    body_->setFrame({0, 0, w, bodyHeight});
    body_->setContentSize({w, y});
    body_->setScrollEnabled(y > bodyHeight);
    // Once everything fits again scrolling is off, so an offset left from before would keep the
    // title out of sight for good.
    if (y <= bodyHeight && body_->contentOffset().y != 0) body_->setContentOffset({0, 0});
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (sideBySide)
            panel_->button(i).setFrame({i * w / 2, bodyHeight, w / 2, 44});
        else
            panel_->button(i).setFrame({0, bodyHeight + 44.0 * i, w, 44});
    }
    const double h = bodyHeight + buttons;
    // Centred, but never closer than the margin to the top.
    panel_->setFrame({(b.width - w) / 2, std::max(margin, (b.height - h) / 2), w, h});
}

void AlertView::describe(fnd::Value& node) const {
    View::describe(node);
    node["title"] = title();
}

}  // namespace ui
