/*
 * Shows a title and a column of buttons as an overlay on the application's window and reports the
 * choice by button index. The show methods all end in present, which fixes the anchor and the
 * button roles; button presses, outside taps and dismissals from code all end in close, which
 * tells the delegate and then the handler. The presence of anchor_ selects the tablet form in both
 * present and layoutSubviews.
 */
#include "Platform/ui/ActionSheet.h"

#include <algorithm>

#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationBar.h"
#include "Platform/ui/ViewController.h"
#include "Platform/ui/Window.h"

namespace ui {

ActionSheet::ActionSheet(std::string title, ActionSheetDelegate* delegate, std::optional<std::string> cancelButtonTitle,
                         std::optional<std::string> destructiveButtonTitle, std::vector<std::string> otherButtonTitles)
    : panel_(std::make_shared<ButtonPanel>(ViewKind::SheetPanel, [this](int index) { pressButton(index); })),
      titleLabel_(std::make_shared<Label>(Rect{}, std::move(title))),
      delegate_(delegate) {
    titleLabel_->setFont(Font::system(13));
    titleLabel_->setTextColor(Color::rgb(143, 142, 148));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setNumberOfLines(0);
    addSubview(panel_);
    panel_->addSubview(titleLabel_);
    // Indices follow the order of adding: with a destructive button, two others and a cancel
    // button they are 0, 1 and 2, and 3. An absent button keeps its index at -1.
    if (destructiveButtonTitle) destructiveIndex_ = addButtonWithTitle(*destructiveButtonTitle);
    for (auto& t : otherButtonTitles) addButtonWithTitle(t);
    if (cancelButtonTitle) cancelIndex_ = addButtonWithTitle(*cancelButtonTitle);
}

void ActionSheet::setCancelButtonIndex(int i) { cancelIndex_ = i; }

int ActionSheet::firstOtherButtonIndex() const {
    for (int i = 0; i < numberOfButtons(); ++i)
        if (i != cancelIndex_ && i != destructiveIndex_) return i;
    return -1;
}

// The view is not used, since the sheet always goes to the application's window. Without an anchor
// a tablet falls back to a default Rect.
void ActionSheet::showInView(View&) { present(std::nullopt); }

void ActionSheet::showFromBarButtonItem(const BarButtonItem& item, bool) { present(barItemFrameInWindow(item)); }

void ActionSheet::showFromRect(Rect rect, View& inView, bool) {
    present(inView.convertRectToAncestor(rect, &Application::shared().window()));
}

void ActionSheet::present(std::optional<Rect> anchor) {
    if (visible_) return;
    visible_ = true;
    // Phones drop any anchor they are given, and tablets always get one, so from here on a set
    // anchor_ means the tablet form.
    anchor_ = Device::isTablet() ? (anchor ? anchor : std::optional<Rect>(Rect{})) : std::nullopt;
    for (int i = 0; i < numberOfButtons(); ++i) {
        auto& b = panel_->button(i);
        // Roles are set at presentation, not in the constructor, because buttons and the cancel
        // index can still change until then.
        b.setRole(i == cancelIndex_ ? "cancel" : i == destructiveIndex_ ? "destructive" : "");
        // Tablets drop the cancel button: a tap outside cancels.
        b.setHidden(anchor_ && i == cancelIndex_);
    }
    setBackgroundColor(anchor_ ? Color::clear() : Color::white(0, 0.4));
    Application::shared().window().addOverlay(shared_from_this(), OverlayLevel::Sheet);
}

void ActionSheet::pressButton(int index) { close(index, true); }

void ActionSheet::dismissWithClickedButtonIndex(int index, bool) { close(index, false); }

bool ActionSheet::tap() {
    if (!visible_) return false;
    // Holds the sheet across both the delegate call and close, since the delegate may let go of
    // it.
    auto keep = weak_from_this().lock();
    auto keepDelegate = retainScreenOf(delegate_);
    if (delegate_) delegate_->actionSheetCancel(*this);
    // The delegate hears the cancel first and then the click and the dismissal, with index -1 if
    // there is no cancel button. If it already dismissed the sheet in actionSheetCancel, close
    // returns at its visible_ check.
    close(cancelIndex_, true);
    return true;
}

void ActionSheet::close(int index, bool tellClicked) {
    if (!visible_) return;
    // The window may hold the last reference to the sheet, so this one keeps it alive past
    // removeOverlay for the remaining callbacks. delegate_ is tested anew before each call because
    // a callback may clear it.
    auto keep = weak_from_this().lock();
    auto keepDelegate = retainScreenOf(delegate_);
    if (tellClicked && delegate_) delegate_->actionSheetClickedButtonAtIndex(*this, index);
    visible_ = false;
    Application::shared().window().removeOverlay(*this);
    if (delegate_) delegate_->actionSheetDidDismissWithButtonIndex(*this, index);
    if (tellClicked && handler_) handler_(*this, index);
}

void ActionSheet::layoutSubviews() {
    const Rect b = bounds();
    const double w = anchor_ ? 272 : std::min(b.width - 16, 400.0);
    double y = 0;
    const double th = wrappedTextHeight(titleLabel_->text(), titleLabel_->font(), w - 32);
    titleLabel_->setFrame({16, th > 0 ? 12.0 : 0.0, w - 32, th});
    // The title gets 12 points above and below; without a title the buttons start at 0. On a
    // phone, a title 16 high with two buttons and cancel gives 40 + 114 + 8 + 57 = 219.
    y = th > 0 ? th + 24 : 0;
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (panel_->button(i).isHidden()) continue;
        const bool gap = i == cancelIndex_ && !anchor_;
        if (gap) y += 8;
        panel_->button(i).setFrame({0, y, w, 57});
        y += 57;
    }
    if (anchor_) {
        const Rect a = *anchor_;
        // Centred on the anchor but kept 8 points from the sides: in a width of 768, an anchor at
        // x 700 and 44 wide asks for 586 and gets 488.
        double x = std::clamp(a.x + a.width / 2 - w / 2, 8.0, b.width - w - 8);
        double top = a.maxY() + 10;
        // Flips above the anchor when there is no room below. In a height of 1024, a panel 171
        // high for an anchor at y 900 and 44 high would start at 954 and end at 1125, so it goes
        // to 719.
        if (top + y > b.height - 8) top = std::max(8.0, a.y - y - 10);
        panel_->setFrame({x, top, w, y});
    } else {
        panel_->setFrame({(b.width - w) / 2, b.height - y - 8, w, y});
    }
}

void ActionSheet::describe(fnd::Value& node) const {
    View::describe(node);
    if (anchor_) node["anchored"] = true;
}

}  // namespace ui
