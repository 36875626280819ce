#pragma once
// What a screen shows in the navigation bar while it is on top: a title or title view, left and
// right bar buttons, and the back button the next screen shows to return here.
#include <vector>

#include "Platform/ui/BarButtonItem.h"

namespace ui {

class NavigationItem {
public:
    const std::string& title() const { return title_; }
    void setTitle(std::string t) {
        title_ = std::move(t);
        setNeedsDisplay();
    }
    std::shared_ptr<View> titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> v) {
        titleView_ = std::move(v);
        setNeedsDisplay();
    }
    const std::string& prompt() const { return prompt_; }
    void setPrompt(std::string p) {
        prompt_ = std::move(p);
        setNeedsDisplay();
    }

    BarButtonItemPtr leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
    void setLeftBarButtonItem(BarButtonItemPtr item, bool animated = false) {
        (void)animated;
        left_.clear();
        if (item) left_.push_back(std::move(item));
        setNeedsDisplay();
    }
    const std::vector<BarButtonItemPtr>& leftBarButtonItems() const { return left_; }
    void setLeftBarButtonItems(std::vector<BarButtonItemPtr> items) {
        left_ = std::move(items);
        setNeedsDisplay();
    }
    BarButtonItemPtr rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
    void setRightBarButtonItem(BarButtonItemPtr item, bool animated = false) {
        (void)animated;
        right_.clear();
        if (item) right_.push_back(std::move(item));
        setNeedsDisplay();
    }
    const std::vector<BarButtonItemPtr>& rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(std::vector<BarButtonItemPtr> items) {
        right_ = std::move(items);
        setNeedsDisplay();
    }
    // The back button shown by the screen pushed above this one (its title; its action is ignored).
    BarButtonItemPtr backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(BarButtonItemPtr item) {
        back_ = std::move(item);
        setNeedsDisplay();
    }
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool on, bool animated = false) {
        (void)animated;
        hidesBack_ = on;
        setNeedsDisplay();
    }
    bool leftItemsSupplementBackButton() const { return supplementBack_; }
    void setLeftItemsSupplementBackButton(bool on) { supplementBack_ = on; }

private:
    std::string title_;
    std::shared_ptr<View> titleView_;
    std::string prompt_;
    std::vector<BarButtonItemPtr> left_, right_;
    BarButtonItemPtr back_;
    bool hidesBack_ = false;
    bool supplementBack_ = false;
};

}  // namespace ui
