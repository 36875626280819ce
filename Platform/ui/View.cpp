/*
 * Keeps the tree of views: a view shares ownership of its subviews and holds a plain pointer back
 * to its superview, which insertion, removal and destruction keep in step. A change of size
 * travels down the tree through the autoresizing masks, then reaches the view controller and the
 * view's own layout. Questions about the keyboard go to the shared Application, which knows the
 * first responder. For drawing, the visible tree is written out as nested values.
 */
#include "Platform/ui/View.h"

#include <algorithm>
#include <atomic>

#include "Platform/ui/Application.h"
#include "Platform/ui/DrawingContext.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/ViewController.h"

namespace ui {

namespace {
std::atomic<std::uint64_t> lastId{0};
Color appTint = Color::rgb(0, 122, 255);
}  // namespace

// Increments before returning, so the first id is 1. The counter is atomic, so threads asking at
// once get different ids.
std::uint64_t nextObjectId() { return ++lastId; }

void setNeedsDisplay() { Application::shared().setNeedsDisplay(); }

Color defaultTintColor() { return appTint; }
// Views without a tint of their own look this up when asked, so a redraw is enough to show the new
// colour.
void setDefaultTintColor(Color c) {
    appTint = c;
    setNeedsDisplay();
}

View::View(Rect frame) : id_(nextObjectId()), frame_(frame) {}

// A subview held elsewhere can outlive this view, and its back pointer would then dangle.
View::~View() {
    for (auto& v : subviews_) v->superview_ = nullptr;
}

// The frame is stored first, so the code called below sees the new size. Subviews are resized
// before the controller and layoutSubviews run, which lets those two override the automatic
// result. A mere move skips all three.
void View::setFrame(Rect frame) {
    if (frame == frame_) return;
    const Size old = frame_.size();
    frame_ = frame;
    if (!(old == frame.size())) {
        if (autoresizesSubviews_) resizeSubviews(old, frame.size());
        if (viewController_) viewController_->viewDidResize();
        layoutSubviews();
    }
    changed();
}

namespace {

struct Shares {
    double lead = 0, size = 0, trail = 0;
};

// How a change of the superview's width (or height) is shared among the flexible parts of a
// subview's margins and size: in proportion to what each part measures, so that views flexible
// all round scale with their superview; equally when the flexible parts measure nothing.
Shares shares(double delta, unsigned mask, unsigned leadFlag, unsigned sizeFlag, unsigned trailFlag, double lead,
              double size, double trail) {
    const bool fl = mask & leadFlag, fs = mask & sizeFlag, ft = mask & trailFlag;
    const int n = int(fl) + int(fs) + int(ft);
    if (n == 0) return {};
    // A subview that reaches past its superview has a negative margin; counted as it is, it would
    // turn its share the wrong way.
    lead = std::max(0.0, lead), size = std::max(0.0, size), trail = std::max(0.0, trail);
    const double total = (fl ? lead : 0) + (fs ? size : 0) + (ft ? trail : 0);
    auto part = [&](bool flexible, double measure) {
        if (!flexible) return 0.0;
        // With a delta of 100, a flexible size of 200 and a flexible trailing margin of 50, the
        // size gets 100 * 200 / 250 = 80 and the margin 20.
        return total > 0 ? delta * measure / total : delta / n;
    };
    return {part(fl, lead), part(fs, size), part(ft, trail)};
}

}  // namespace

// The trailing margins are worked out from the old size, so the superview's size before the change
// must be passed in. Their shares are not applied: they come about by themselves once the origin
// and size have moved. Each setFrame carries the change on to the next level down.
void View::resizeSubviews(Size old, Size now) {
    const double dw = now.width - old.width, dh = now.height - old.height;
    for (auto& v : subviews_) {
        const unsigned m = v->autoresizingMask_;
        if (m == AutoresizingNone) continue;
        Rect f = v->frame_;
        const Shares h =
            shares(dw, m, FlexibleLeftMargin, FlexibleWidth, FlexibleRightMargin, f.x, f.width, old.width - f.maxX());
        const Shares vert = shares(dh, m, FlexibleTopMargin, FlexibleHeight, FlexibleBottomMargin, f.y, f.height,
                                   old.height - f.maxY());
        f.x += h.lead;
        f.width += h.size;
        f.y += vert.lead;
        f.height += vert.size;
        v->setFrame(f);
    }
}

// Each side is decided alone: a frame of 100 by 0 with a natural size of 80 by 20 gives 100 by 20.
Size View::sizeOrNaturalSize() const {
    if (frame_.width > 0 && frame_.height > 0) return frame_.size();
    const Size natural = naturalSize();
    return {frame_.width > 0 ? frame_.width : natural.width, frame_.height > 0 ? frame_.height : natural.height};
}

void View::setCenter(Point c) {
    setFrame({c.x - frame_.width / 2, c.y - frame_.height / 2, frame_.width, frame_.height});
}

void View::setHidden(bool hidden) {
    hidden_ = hidden;
    changed();
}
void View::setAlpha(double alpha) {
    alpha_ = alpha;
    changed();
}
void View::setBackgroundColor(Color c) {
    backgroundColor_ = c;
    changed();
}
// The nearest view upwards with a tint set wins, so a tint set on a container reaches everything
// in it that has none.
Color View::tintColor() const {
    for (const View* v = this; v; v = v->superview_)
        if (v->hasTint_) return v->tintColor_;
    return appTint;
}
void View::setTintColor(Color c) {
    tintColor_ = c;
    hasTint_ = true;
    changed();
}
void View::setCornerRadius(double r) {
    cornerRadius_ = r;
    changed();
}
void View::setBorder(double width, Color color) {
    borderWidth_ = width;
    borderColor_ = color;
    changed();
}
void View::setClipsToBounds(bool on) {
    clipsToBounds_ = on;
    changed();
}
void View::setAccessibilityLabel(std::string label) {
    accessibilityLabel_ = std::move(label);
    changed();
}

void View::addSubview(std::shared_ptr<View> view) { insertSubview(std::move(view), subviews_.size()); }

// The view leaves its old superview first, so it is never in two lists. When that is this same
// view, the list gets shorter and the index is clamped: adding again the first of three subviews
// passes index 3, which becomes 2. Leaving also ends any editing inside the view.
void View::insertSubview(std::shared_ptr<View> view, std::size_t index) {
    if (!view || view.get() == this) return;
    if (view->superview_) view->removeFromSuperview();
    view->superview_ = this;
    subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
    view->didMoveToSuperview();
    changed();
}

void View::removeFromSuperview() {
    View* parent = superview_;
    if (!parent) return;
    // The superview's list may hold the last reference; without this one, erasing it would destroy
    // the view while the method still runs.
    auto keep = weak_from_this().lock();
    // A field that leaves the screen gives up the keyboard.
    endEditing(true);
    auto& list = parent->subviews_;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& v) { return v.get() == this; }), list.end());
    superview_ = nullptr;
    didMoveToSuperview();
    changed();
}

// Changes the list directly instead of removing and adding, so a field inside keeps the keyboard
// and didMoveToSuperview is not called.
void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    subviews_.erase(it);
    subviews_.push_back(view);
    changed();
}

void View::removeAllSubviews() {
    while (!subviews_.empty()) subviews_.back()->removeFromSuperview();
}

bool View::isDescendantOf(const View& other) const {
    for (const View* v = this; v; v = v->superview_)
        if (v == &other) return true;
    return false;
}

// Looks at this view first, then at each subview's whole subtree in order, and returns the first
// match. The view found must be owned by a shared_ptr, as shared_from_this needs one.
std::shared_ptr<View> View::viewWithTag(int tag) {
    if (tag_ == tag) return shared_from_this();
    for (auto& v : subviews_)
        if (auto found = v->viewWithTag(tag)) return found;
    return nullptr;
}

std::shared_ptr<View> View::viewWithOutlet(const std::string& name) {
    if (outletName_ == name) return shared_from_this();
    for (auto& v : subviews_)
        if (auto found = v->viewWithOutlet(name)) return found;
    return nullptr;
}

std::shared_ptr<View> View::viewWithId(std::uint64_t id) {
    if (id_ == id) return shared_from_this();
    for (auto& v : subviews_)
        if (auto found = v->viewWithId(id)) return found;
    return nullptr;
}

// Adds up frame origins: (5, 5) in a view at (10, 20) is (15, 25) in its superview. If the
// ancestor is null or not above this view, the walk goes on to the root and includes the root's
// own origin.
Point View::convertToAncestor(Point p, const View* ancestor) const {
    for (const View* v = this; v && v != ancestor; v = v->superview_) {
        p.x += v->frame_.x;
        p.y += v->frame_.y;
    }
    return p;
}

Rect View::convertRectToAncestor(Rect r, const View* ancestor) const {
    const Point p = convertToAncestor({r.x, r.y}, ancestor);
    return {p.x, p.y, r.width, r.height};
}

// The recognizer gets a plain pointer back to this view and must not be null.
void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> g) {
    g->view_ = this;
    gestures_.push_back(std::move(g));
    changed();
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
    gestures_.erase(std::remove(gestures_.begin(), gestures_.end(), g), gestures_.end());
    changed();
}

bool View::isFirstResponder() const { return Application::shared().firstResponder() == this; }

// True when nothing in this subtree has the keyboard. If the responder refuses to give it up, the
// answer is false, unless force takes it away regardless.
bool View::endEditing(bool force) {
    View* responder = Application::shared().firstResponder();
    if (!responder || !responder->isDescendantOf(*this)) return true;
    if (responder->resignFirstResponder()) return true;
    if (force) Application::shared().setFirstResponder(nullptr);
    return force;
}

// A view goes before its subviews, because its layout may set the frames they lay themselves out
// in.
void View::layoutIfNeeded() {
    layoutSubviews();
    for (auto& v : subviews_) v->layoutIfNeeded();
}

bool View::fireTapGestures(bool* cancelsTouches) {
    bool fired = false;
    // A copy, so that a handler may add or remove recognizers while the loop runs.
    auto gestures = gestures_;
    for (auto& g : gestures) {
        auto* tapG = dynamic_cast<TapGestureRecognizer*>(g.get());
        if (tapG && tapG->isEnabled()) {
            tapG->fire(GestureState::Ended, center());
            fired = true;
            // Only ever set to true, so the caller must start it at false. One such recognizer
            // among those fired is enough.
            if (cancelsTouches && tapG->cancelsTouchesInView()) *cancelsTouches = true;
        }
    }
    return fired;
}

// Values at their defaults are left out, so a reader of the node must take a missing key as the
// default.
void View::describe(fnd::Value& node) const {
    node["kind"] = viewKindName(kind());
    node["frame"] = fnd::ValueList{frame_.x, frame_.y, frame_.width, frame_.height};
    if (!backgroundColor_.isClear()) node["bg"] = backgroundColor_.css();
    if (alpha_ != 1) node["alpha"] = alpha_;
    if (cornerRadius_ > 0) node["radius"] = cornerRadius_;
    if (borderWidth_ > 0) {
        node["borderWidth"] = borderWidth_;
        node["borderColor"] = borderColor_.css();
    }
    if (clipsToBounds_) node["clip"] = true;
    if (!accessibilityLabel_.empty()) node["label"] = accessibilityLabel_;
    if (!outletName_.empty()) node["outlet"] = outletName_;
    // The view's own drawing is recorded as commands and adds a key only when something was drawn.
    DrawingContext drawing;
    draw(drawing);
    if (!drawing.empty()) node["drawing"] = drawing.commands();
    fnd::ValueList gestures;
    for (auto& g : gestures_)
        if (g->isEnabled()) gestures.push_back(g->kind());
    if (!gestures.empty()) node["gestures"] = std::move(gestures);
}

// A hidden subview is left out with everything below it, but the view asked is described even when
// it is hidden itself.
fnd::Value View::drawing() const {
    fnd::Value node;
    describe(node);
    fnd::ValueList shown;
    for (const auto& v : subviews_)
        if (!v->isHidden()) shown.push_back(v->drawing());
    if (!shown.empty()) node["subviews"] = std::move(shown);
    return node;
}

// Follows the same rule and order as drawing(): a view comes before its subviews, and hidden
// branches are skipped.
std::vector<std::shared_ptr<View>> View::drawnViews() {
    std::vector<std::shared_ptr<View>> out{shared_from_this()};
    for (const auto& v : subviews_)
        if (!v->isHidden()) {
            auto below = v->drawnViews();
            out.insert(out.end(), below.begin(), below.end());
        }
    return out;
}

}  // namespace ui
