/*
 * Holds a value within two bounds. Program changes go through `setValue`, which clamps and sends
 * nothing; the user's go through `slide`, which also notifies.
 */
#pragma once
// A slider between a minimum and a maximum; moving it sends ValueChanged.
#include <algorithm>

#include "Platform/ui/Control.h"

namespace ui {

class Slider : public Control {
public:
    using Control::Control;
    ViewKind kind() const override { return ViewKind::Slider; }
    double value() const { return value_; }
    void setValue(double v, bool animated = false) {
        (void)animated;
        // std::clamp requires `min_` not to exceed `max_`: to go from 0..1 to 5..10, set the
        // maximum first.
        value_ = std::clamp(v, min_, max_);
        changed();
    }
    double minimumValue() const { return min_; }
    void setMinimumValue(double v) {
        min_ = v;
        // Clamps again: a value of 0.2 becomes 0.5 under a new minimum of 0.5, and lowering the
        // minimum later does not bring 0.2 back.
        setValue(value_);
    }
    double maximumValue() const { return max_; }
    void setMaximumValue(double v) {
        max_ = v;
        setValue(value_);
    }
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool on) { continuous_ = on; }

    // Input: the user moved the thumb to `v`.
    void slide(double v) {
        if (!isEnabled()) return;
        setValue(v);
        sendActions(ControlEvent::ValueChanged);
    }
    void describe(fnd::Value& node) const override {
        Control::describe(node);
        node["value"] = value_;
        node["min"] = min_;
        node["max"] = max_;
        node["tint"] = tintColor().css();
    }

private:
    double value_ = 0, min_ = 0, max_ = 1;
    bool continuous_ = true;
};

}  // namespace ui
