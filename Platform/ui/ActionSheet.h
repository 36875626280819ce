#pragma once
// A choice of actions: a destructive button first, then the others, the cancel button last. On
// phones it rises from the bottom; on tablets it stands next to what opened it, without its cancel
// button, and a tap outside cancels it.
#include <optional>
#include <vector>

#include "Platform/ui/AlertView.h"
#include "Platform/ui/BarButtonItem.h"

namespace ui {

class ActionSheet;

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(ActionSheet&, int /*index*/) {}
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet&, int /*index*/) {}
    virtual void actionSheetCancel(ActionSheet&) {}
};

class ActionSheet : public View {
public:
    ActionSheet(std::string title, ActionSheetDelegate* delegate, std::optional<std::string> cancelButtonTitle,
                std::optional<std::string> destructiveButtonTitle, std::vector<std::string> otherButtonTitles = {});
    ViewKind kind() const override { return ViewKind::Sheet; }

    std::string title() const { return titleLabel_->text(); }
    ActionSheetDelegate* delegate() const { return delegate_; }
    void setDelegate(ActionSheetDelegate* d) { delegate_ = d; }
    void setHandler(std::function<void(ActionSheet&, int)> h) { handler_ = std::move(h); }
    int addButtonWithTitle(std::string title) { return panel_->addButton(std::move(title)); }
    int numberOfButtons() const { return panel_->numberOfButtons(); }
    std::string buttonTitleAtIndex(int i) const { return panel_->buttonTitle(i); }
    const ButtonPanel& panel() const { return *panel_; }
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int i);
    int destructiveButtonIndex() const { return destructiveIndex_; }
    int firstOtherButtonIndex() const;
    bool isVisible() const { return visible_; }

    void showInView(View& view);
    void showFromBarButtonItem(const BarButtonItem& item, bool animated = true);
    void showFromRect(Rect rect, View& inView, bool animated = true);
    void showFromToolbar(View& toolbar) { showInView(toolbar); }

    void pressButton(int index);
    void dismissWithClickedButtonIndex(int index, bool animated = true);
    // A tap outside the sheet (tablets): cancels without choosing.
    bool tap() override;

    void layoutSubviews() override;
    void describe(fnd::Value& node) const override;

private:
    void present(std::optional<Rect> anchor);
    void close(int index, bool tellClicked);

    std::shared_ptr<ButtonPanel> panel_;
    std::shared_ptr<Label> titleLabel_;
    ActionSheetDelegate* delegate_;
    std::function<void(ActionSheet&, int)> handler_;
    int cancelIndex_ = -1;
    int destructiveIndex_ = -1;
    bool visible_ = false;
    std::optional<Rect> anchor_;
};

using ActionSheetPtr = std::shared_ptr<ActionSheet>;

}  // namespace ui
