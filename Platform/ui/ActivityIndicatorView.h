/*
 * Holds the state of the spinner and draws nothing itself: the start, stop and hide setters call
 * changed(), and describe writes the state into the node.
 */
#pragma once
// A spinner shown while work runs; hidden when stopped unless told otherwise.
#include "Platform/ui/View.h"

namespace ui {

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::Gray, Rect frame = {})
        : View(frame), style_(style) {
        // A frame without width, the default one included, is replaced as a whole by 20 by 20 at
        // the origin.
        if (frame.width == 0) setFrame({0, 0, 20, 20});
    }
    ViewKind kind() const override { return ViewKind::Spinner; }
    void startAnimating() {
        animating_ = true;
        changed();
    }
    void stopAnimating() {
        animating_ = false;
        changed();
    }
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool on) {
        hidesWhenStopped_ = on;
        changed();
    }
    ActivityIndicatorStyle style() const { return style_; }
    void describe(fnd::Value& node) const override {
        View::describe(node);
        node["animating"] = animating_;
        // Written only when true, so a missing key means visible. The flag comes from the
        // animation state and leaves the view's own hidden state alone.
        if (!animating_ && hidesWhenStopped_) node["invisible"] = true;
        node["color"] = style_ == ActivityIndicatorStyle::Gray ? "#8e8e93" : "#ffffff";
    }

private:
    ActivityIndicatorStyle style_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};

}  // namespace ui
