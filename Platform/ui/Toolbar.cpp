/*
 * Lays out the bar's items in one row and keeps its subviews in step with them. Each layout turns
 * flexible spaces into fixed ones of equal width, places the items, then drops views that are no
 * longer used.
 */
#include "Platform/ui/Toolbar.h"

#include <algorithm>

#include "Platform/ui/NavigationBar.h"

namespace ui {

void Toolbar::setItems(std::vector<BarButtonItemPtr> items, bool) {
    items_ = std::move(items);
    layoutSubviews();
    changed();
}

void Toolbar::layoutSubviews() {
    const Rect b = bounds();
    // Widths of everything but flexible spaces, then the flexible spaces share what is left.
    double fixed = 0;
    int flexible = 0;
    for (auto& item : items_) {
        if (!item) continue;
        if (item->systemItem() == SystemItem::FlexibleSpace)
            ++flexible;
        else
            fixed += barItemWidth(*item);
    }
    const double margin = 8;
    // In a bar 320 wide, two items of 50 leave 320 - 16 - 100 = 204, so two flexible spaces get
    // 102 each. Items that overfill the bar leave the spaces at zero.
    const double spare = std::max(0.0, b.width - 2 * margin - fixed);
    std::vector<BarButtonItemPtr> laid;
    for (auto& item : items_) {
        if (item && item->systemItem() == SystemItem::FlexibleSpace) {
            auto space = BarButtonItem::withSystemItem(SystemItem::FixedSpace, {});
            space->setWidth(flexible ? spare / flexible : 0);
            laid.push_back(space);
        } else {
            laid.push_back(item);
        }
    }
    std::vector<View*> placed;
    placeBarItems(*this, laid, margin, false, itemViews_, placed);
    std::vector<std::shared_ptr<View>> stale;
    // Collected first and removed afterwards, since removal changes the list being walked.
    for (auto& v : subviews())
        if (std::find(placed.begin(), placed.end(), v.get()) == placed.end()) stale.push_back(v);
    for (auto& v : stale) v->removeFromSuperview();
    for (auto it = itemViews_.begin(); it != itemViews_.end();)
        it = it->second->superview() ? std::next(it) : itemViews_.erase(it);
}

}  // namespace ui
