/*
 * Stores one clamped number and reports it, with the tint as CSS text, in the view's description.
 */
#pragma once
// A bar showing progress from 0 to 1.
#include <algorithm>

#include "Platform/ui/View.h"

namespace ui {

class ProgressView : public View {
public:
    using View::View;
    ViewKind kind() const override { return ViewKind::Progress; }
    double progress() const { return progress_; }
    void setProgress(double p, bool animated = false) {
        (void)animated;
        // Out of range input is pulled to the nearest end: 1.4 is stored as 1 and -0.2 as 0.
        progress_ = std::clamp(p, 0.0, 1.0);
        changed();
    }
    void describe(fnd::Value& node) const override {
        View::describe(node);
        node["value"] = progress_;
        node["tint"] = tintColor().css();
    }

private:
    double progress_ = 0;
};

}  // namespace ui
