/*
 * Pairs each action with the event it waits for. Input enters through tap() and reaches the stored
 * actions by sendActions(), which a subclass also calls for events of its own, as DatePicker does
 * with ValueChanged.
 */
#pragma once
// A view that sends actions for events (touch up inside, value changed, editing events).
#include <functional>
#include <map>
#include <vector>

#include "Platform/ui/View.h"

namespace ui {

enum class ControlEvent {
    TouchDown,
    TouchUpInside,
    ValueChanged,
    EditingDidBegin,
    EditingChanged,
    EditingDidEnd,
    EditingDidEndOnExit,
};

enum class ControlState { Normal, Highlighted, Disabled, Selected };

class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;
    using View::View;

    // Target-action: `action` runs each time `event` happens.
    void addTarget(Action action, ControlEvent event = ControlEvent::TouchUpInside);
    // Drops the actions of every event.
    void removeAllTargets() { actions_.clear(); }
    void sendActions(ControlEvent event);
    bool hasActions(ControlEvent event) const;

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isSelected() const { return selected_; }
    void setSelected(bool on);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on);

    // Answers true when a tap gesture reacted or a touch up inside action exists.
    bool tap() override;
    void describe(fnd::Value& node) const override;

private:
    // A list, so one event may have several actions.
    std::vector<std::pair<ControlEvent, Action>> actions_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace ui
