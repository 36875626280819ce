/*
 * Models gestures as small state holders that are told what happened instead of working it out
 * from touches. Whoever feeds input sets details such as a pan's translation first, then calls
 * `fire`, which records the state and location and runs the targets in the order they were added.
 * The subclasses add a kind name and their own settings, which `fire` does not consult.
 */
#pragma once
// Tap, pan, swipe and long-press gestures attached to a view; the driver and the browser feed them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ui/Geometry.h"

namespace ui {

class View;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizer {
public:
    using Action = std::function<void(GestureRecognizer&)>;
    explicit GestureRecognizer(Action action = {}) {
        // An empty action is skipped because calling an empty std::function throws; `addTarget`
        // does not check, so it must be given a callable.
        if (action) actions_.push_back(std::move(action));
    }
    virtual ~GestureRecognizer() = default;
    virtual std::string kind() const = 0;

    void addTarget(Action action) { actions_.push_back(std::move(action)); }
    GestureState state() const { return state_; }
    View* view() const { return view_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    Point locationInView() const { return location_; }
    bool cancelsTouchesInView() const { return cancelsTouches_; }
    void setCancelsTouchesInView(bool on) { cancelsTouches_ = on; }

    // Input: the recognizer moves to `state` at `location` and tells its targets.
    void fire(GestureState state, Point location = {}) {
        // A disabled recognizer ignores the input entirely: its state and location stay as they
        // were.
        if (!enabled_) return;
        state_ = state;
        location_ = location;
        // Runs over a copy, so a target may add another without upsetting the loop; the new one is
        // first called by the next `fire`.
        auto actions = actions_;
        for (auto& a : actions) a(*this);
        // Reset only after the targets have run, so they still see Ended or Cancelled. Failed is
        // not reset and stays until the next `fire`.
        if (state == GestureState::Ended || state == GestureState::Cancelled) state_ = GestureState::Possible;
    }

private:
    friend class View;
    std::vector<Action> actions_;
    GestureState state_ = GestureState::Possible;
    // Not owned, and null by default. There is no public setter, so it is left to View, as a
    // friend, to set it.
    View* view_ = nullptr;
    bool enabled_ = true;
    bool cancelsTouches_ = true;
    Point location_;
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::string kind() const override { return "tap"; }
    // Only stored here: `fire` does not count taps, so the feeder has to respect the number.
    int numberOfTapsRequired() const { return taps_; }
    void setNumberOfTapsRequired(int n) { taps_ = n; }

private:
    int taps_ = 1;
};

class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::string kind() const override { return "pan"; }
    // `fire` neither sets nor clears translation and velocity; targets read whatever was last set,
    // so set them before firing.
    Point translation() const { return translation_; }
    void setTranslation(Point t) { translation_ = t; }
    Point velocity() const { return velocity_; }
    void setVelocity(Point v) { velocity_ = v; }

private:
    Point translation_;
    Point velocity_;
};

enum class SwipeDirection { Right = 1, Left = 2, Up = 4, Down = 8 };

class SwipeGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::string kind() const override { return "swipe"; }
    SwipeDirection direction() const { return direction_; }
    void setDirection(SwipeDirection d) { direction_ = d; }

private:
    SwipeDirection direction_ = SwipeDirection::Right;
};

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::string kind() const override { return "longpress"; }
    // In seconds, and not timed here: `fire` reports a long press at once.
    double minimumPressDuration() const { return duration_; }
    void setMinimumPressDuration(double s) { duration_ = s; }

private:
    double duration_ = 0.5;
};

}  // namespace ui
