#pragma once
// A bar of buttons at the bottom of a screen; flexible spaces share the room left over.
#include <map>

#include "Platform/ui/BarButtonItem.h"

namespace ui {

class Toolbar : public View {
public:
    explicit Toolbar(Rect frame = {}) : View(frame) {
        if (frame.height == 0) setFrame({frame.x, frame.y, frame.width, 44});
        setBackgroundColor(Color::rgb(247, 247, 247));
    }
    ViewKind kind() const override { return ViewKind::Toolbar; }
    const std::vector<BarButtonItemPtr>& items() const { return items_; }
    void setItems(std::vector<BarButtonItemPtr> items, bool animated = false);
    Color barTintColor() const { return backgroundColor(); }
    void setBarTintColor(Color c) { setBackgroundColor(c); }
    void layoutSubviews() override;

private:
    std::vector<BarButtonItemPtr> items_;
    std::map<const BarButtonItem*, std::shared_ptr<View>> itemViews_;
};

}  // namespace ui
