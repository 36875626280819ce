/*
 * Keeps the scroll offset and reports each move to the didScroll() hook first, then to the
 * delegate. Moves by the program also call changed(); moves by the user do not, but they report
 * the end of the scroll too.
 */
#include "Platform/ui/ScrollView.h"

#include <algorithm>

namespace ui {

void ScrollView::setContentSize(Size s) {
    contentSize_ = s;
    changed();
}

void ScrollView::setContentOffset(Point p, bool) {
    offset_ = p;
    changed();
    didScroll();
    if (scrollDelegate_) scrollDelegate_->scrollViewDidScroll(*this);
}

void ScrollView::setScrollEnabled(bool on) {
    scrollEnabled_ = on;
    changed();
}
void ScrollView::setPagingEnabled(bool on) {
    paging_ = on;
    changed();
}

// Moves vertically only, by the least needed. At offset 0 with a height of 400, a rect from 500 to
// 544 gives offset 144. Observers are told even if nothing moved.
void ScrollView::scrollRectToVisible(Rect r, bool animated) {
    Point p = offset_;
    if (r.y < p.y)
        p.y = r.y;
    else if (r.maxY() > p.y + frame().height)
        p.y = r.maxY() - frame().height;
    p.y = std::max(0.0, p.y);
    setContentOffset(p, animated);
}

void ScrollView::userScrolled(Point offset) {
    offset_ = offset;
    didScroll();
    if (scrollDelegate_) {
        scrollDelegate_->scrollViewDidScroll(*this);
        scrollDelegate_->scrollViewDidEndDecelerating(*this);
    }
}

void ScrollView::describe(fnd::Value& node) const {
    View::describe(node);
    node["contentSize"] = fnd::ValueList{contentSize_.width, contentSize_.height};
    node["offset"] = fnd::ValueList{offset_.x, offset_.y};
    if (scrollEnabled_) node["scrolls"] = true;
    if (paging_) node["paging"] = true;
}

}  // namespace ui
