#pragma once
// A view whose content can be larger than its frame and is scrolled.
#include "Platform/ui/View.h"

namespace ui {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
};

class ScrollView : public View {
public:
    using View::View;
    ViewKind kind() const override { return ViewKind::Scroll; }

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size s);
    Point contentOffset() const { return offset_; }
    void setContentOffset(Point p, bool animated = false);
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on);
    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool on);
    bool showsVerticalScrollIndicator() const { return showsIndicator_; }
    void setShowsVerticalScrollIndicator(bool on) { showsIndicator_ = on; }
    ScrollViewDelegate* scrollDelegate() const { return scrollDelegate_; }
    void setScrollDelegate(ScrollViewDelegate* d) { scrollDelegate_ = d; }
    void scrollRectToVisible(Rect r, bool animated);

    // Input: the user scrolled to `offset`.
    void userScrolled(Point offset);
    void describe(fnd::Value& node) const override;

protected:
    // The content offset changed (by the program or the user).
    virtual void didScroll() {}

private:
    Size contentSize_;
    Point offset_;
    bool scrollEnabled_ = true;
    bool paging_ = false;
    bool showsIndicator_ = true;
    ScrollViewDelegate* scrollDelegate_ = nullptr;
};

}  // namespace ui
