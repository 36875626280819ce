/*
 * Keeps a control's actions in the order they were added and runs the ones registered for the
 * event being sent.
 */
#include "Platform/ui/Control.h"

namespace ui {

void Control::addTarget(Action action, ControlEvent event) { actions_.emplace_back(event, std::move(action)); }

void Control::sendActions(ControlEvent event) {
    // Keeps the control alive while its actions run, since one may drop its last owner. The list
    // is copied so that an action may add or remove targets.
    auto keep = weak_from_this().lock();
    auto actions = actions_;
    for (auto& [e, a] : actions)
        if (e == event) a(*this);
}

bool Control::hasActions(ControlEvent event) const {
    for (auto& [e, a] : actions_)
        if (e == event) return true;
    return false;
}

void Control::setEnabled(bool on) {
    enabled_ = on;
    changed();
}
void Control::setSelected(bool on) {
    selected_ = on;
    changed();
}
void Control::setHighlighted(bool on) {
    highlighted_ = on;
    changed();
}

bool Control::tap() {
    if (!enabled_ || !isUserInteractionEnabled()) return false;
    bool reacted = fireTapGestures();
    // Asked before sending, because an action may remove the targets.
    if (hasActions(ControlEvent::TouchUpInside)) reacted = true;
    sendActions(ControlEvent::TouchDown);
    sendActions(ControlEvent::TouchUpInside);
    return reacted;
}

void Control::describe(fnd::Value& node) const {
    View::describe(node);
    if (!enabled_) node["disabled"] = true;
    if (selected_) node["selected"] = true;
}

}  // namespace ui
