/*
 * Holds an on/off state and its tint. `setOn` changes the state silently, while `tap` goes through
 * `setOn` and then notifies the handlers, which therefore read the new state.
 */
#pragma once
// An on/off switch; a tap flips it and sends ValueChanged.
#include "Platform/ui/Appearance.h"
#include "Platform/ui/Control.h"

namespace ui {

class Switch : public Control {
public:
    // The shared tint is copied at construction; later changes to it do not reach this switch.
    explicit Switch(Rect frame = {}) : Control(frame), onTint_(Appearance::shared().switchOnTint.value_or(Color{})) {}
    ViewKind kind() const override { return ViewKind::Switch; }
    // The page draws every switch this size.
    Size naturalSize() const override { return {51, 31}; }
    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false) {
        (void)animated;
        on_ = on;
        changed();
    }
    // Gives the tint as stored; the green that stands in for a clear one appears only in
    // `describe`.
    Color onTintColor() const { return onTint_; }
    void setOnTintColor(Color c) {
        onTint_ = c;
        changed();
    }
    bool tap() override {
        if (!isEnabled() || !isUserInteractionEnabled()) return false;
        setOn(!on_);
        sendActions(ControlEvent::ValueChanged);
        return true;
    }
    void describe(fnd::Value& node) const override {
        Control::describe(node);
        node["on"] = on_;
        node["tint"] = (onTint_.isClear() ? Color::rgb(76, 217, 100) : onTint_).css();
    }

private:
    bool on_ = false;
    Color onTint_;
};

}  // namespace ui
