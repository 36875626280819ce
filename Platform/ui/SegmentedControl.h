/*
 * Keeps a list of titles and one selected index, which the setter holds within the titles or at
 * -1. A user's choice comes in through `choose`, which sets the selection first and tells the
 * handlers after; setters called by the program send no action.
 */
#pragma once
// A row of segments, one selected (-1: none); choosing one sends ValueChanged.
#include <algorithm>
#include <vector>

#include "Platform/ui/Appearance.h"
#include "Platform/ui/Control.h"

namespace ui {

class SegmentedControl : public Control {
public:
    static constexpr int NoSegment = -1;
    explicit SegmentedControl(std::vector<std::string> items = {}, Rect frame = {})
        : Control(frame), items_(std::move(items)) {
        // The shared tint is read once, at construction, so a later change to it does not reach
        // this control.
        if (auto tint = Appearance::shared().segmentedControlTint) setTintColor(*tint);
    }
    ViewKind kind() const override { return ViewKind::Segmented; }
    // Segments as wide as the widest title, at the height of a bar's controls.
    Size naturalSize() const override;

    int numberOfSegments() const { return static_cast<int>(items_.size()); }
    std::string titleForSegment(int i) const { return i >= 0 && i < numberOfSegments() ? items_[i] : std::string(); }
    void setTitle(std::string title, int i) {
        if (i >= 0 && i < numberOfSegments()) items_[i] = std::move(title);
        changed();
    }
    void insertSegment(std::string title, int at) {
        // With three segments, 9 is brought down to 3, which appends, and -1 is brought up to 0.
        at = std::clamp(at, 0, numberOfSegments());
        items_.insert(items_.begin() + at, std::move(title));
        changed();
    }
    void removeAllSegments() {
        items_.clear();
        selected_ = NoSegment;
        changed();
    }
    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int i) {
        // An index outside the titles clears the selection instead of being refused.
        selected_ = (i >= 0 && i < numberOfSegments()) ? i : NoSegment;
        changed();
    }
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool on) { momentary_ = on; }

    // Input: the user chose segment `i`.
    void choose(int i) {
        if (!isEnabled() || i < 0 || i >= numberOfSegments()) return;
        // A handler may drop the last reference to this control; `keep` holds it until
        // `momentary_` has been read.
        auto keep = weak_from_this().lock();
        setSelectedSegmentIndex(i);
        sendActions(ControlEvent::ValueChanged);
        // Cleared only after the handlers ran, so that they still read `i` as the selection.
        if (momentary_) setSelectedSegmentIndex(NoSegment);
    }
    std::string displayedText() const override { return titleForSegment(selected_); }
    void describe(fnd::Value& node) const override {
        Control::describe(node);
        fnd::ValueList items(items_.begin(), items_.end());
        node["items"] = std::move(items);
        node["selectedIndex"] = selected_;
        node["tint"] = tintColor().css();
    }

private:
    std::vector<std::string> items_;
    int selected_ = NoSegment;
    bool momentary_ = false;
};

}  // namespace ui
