/*
 * Keeps a stack of screens and shows the last one between a navigation bar and a toolbar. Each
 * change edits the stack first and then calls transition, which swaps the views, runs the
 * appearance steps and tells the delegate; screens taken off lose their parent after that. Layout
 * sizes the bars and content from the hidden flags and the top screen, then refreshes what the
 * bars show. The bars may be made before the view is loaded, and loading reuses them.
 */
#include "Platform/ui/NavigationController.h"

#include <algorithm>

namespace ui {

namespace {
constexpr double kBarHeight = 44;
}

// Hands layout of the root view back to the controller, which knows the stack and the bars.
class NavigationController::ContainerView : public View {
public:
    explicit ContainerView(NavigationController& owner) : owner_(owner) {}
    ViewKind kind() const override { return ViewKind::Navigation; }
    void layoutSubviews() override { owner_.layoutContent(); }

private:
    NavigationController& owner_;
};

// No transition is needed: there is no view yet, and loadView adds the view of whichever screen is
// on top by then.
NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    if (root) {
        addChildViewController(root);
        stack_.push_back(std::move(root));
    }
}

void NavigationController::loadView() {
    auto v = std::make_shared<ContainerView>(*this);
    v->setFrame(frameForLoading());
    v->setBackgroundColor(Color::whiteColor());
    v->setClipsToBounds(true);
    content_ = std::make_shared<View>();
    v->addSubview(content_);
    // Bars already made through the accessors are reused, so settings applied before loading are
    // kept.
    v->addSubview(toolbar_ ? toolbar_ : (toolbar_ = std::make_shared<Toolbar>()));
    v->addSubview(bar_ ? bar_ : (bar_ = std::make_shared<NavigationBar>(*this)));
    setView(v);
    // Has to follow setView, as layoutContent returns early without a loaded view. This first pass
    // sizes content_ so that the top screen can load at its real size; the second fits the
    // screen's view once it is there.
    layoutContent();
    if (auto top = topViewController()) {
        if (!top->isViewLoaded()) top->setFrameForLoading(content_->bounds());
        content_->addSubview(top->view());
    }
    layoutContent();
}

NavigationBar& NavigationController::navigationBar() {
    if (!bar_) bar_ = std::make_shared<NavigationBar>(*this);
    return *bar_;
}

Toolbar& NavigationController::toolbar() {
    if (!toolbar_) toolbar_ = std::make_shared<Toolbar>();
    return *toolbar_;
}

// The animation flag is ignored. Before loading only the hidden flag is stored, and the layout in
// loadView applies it.
void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    barHidden_ = hidden;
    if (isViewLoaded()) layoutContent();
    setNeedsDisplay();
}

void NavigationController::setToolbarHidden(bool hidden, bool) {
    toolbarHidden_ = hidden;
    if (isViewLoaded()) layoutContent();
    setNeedsDisplay();
}

// A screen's wish to hide the toolbar counts only when it was pushed over another; the root's is
// ignored.
bool NavigationController::showsToolbar() const {
    auto top = topViewController();
    return !toolbarHidden_ && !(top && top->hidesBottomBarWhenPushed() && stack_.size() > 1);
}

// Adds the shown bars to what the top screen asks for: 320 by 400 under the navigation bar alone
// becomes 320 by 444.
Size NavigationController::contentSizeForViewInPopover() const {
    auto top = topViewController();
    if (!top) return ViewController::contentSizeForViewInPopover();
    const Size s = top->contentSizeForViewInPopover();
    return {s.width, s.height + (barHidden_ ? 0 : kBarHeight) + (showsToolbar() ? kBarHeight : 0)};
}

// The origin is zero because the rectangle is in content_'s coordinates. A view 480 high with both
// bars leaves 480 - 44 - 44 = 392.
Rect NavigationController::roomForTop() {
    const Rect b = view()->bounds();
    const double barH = barHidden_ ? 0 : kBarHeight;
    const double toolH = showsToolbar() ? kBarHeight : 0;
    return {0, 0, b.width, b.height - barH - toolH};
}

void NavigationController::layoutContent() {
    // Past this check both bars exist, since loadView makes them before it sets the view; they are
    // used below without a null check.
    if (!isViewLoaded() || !content_) return;
    const Rect b = view()->bounds();
    auto top = topViewController();
    const bool showToolbar = showsToolbar();
    const double barH = barHidden_ ? 0 : kBarHeight;
    bar_->setHidden(barHidden_);
    bar_->setFrame({0, 0, b.width, kBarHeight});
    toolbar_->setHidden(!showToolbar);
    toolbar_->setFrame({0, b.height - kBarHeight, b.width, kBarHeight});
    if (showToolbar && top) {
        if (toolbar_->items() != top->toolbarItems())
            toolbar_->setItems(top->toolbarItems());
        else
            toolbar_->layoutSubviews();
    }
    const Rect room = roomForTop();
    content_->setFrame({0, barH, room.width, room.height});
    if (top && top->isViewLoaded()) top->view()->setFrame(content_->bounds());
    // Called outright because a push or pop changes the top screen without changing the bar's
    // frame.
    bar_->layoutSubviews();
}

// Follows the whole chain: if the top presents A and A presents B, the answer is B. An empty stack
// gives null.
std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    auto vc = topViewController();
    while (vc && vc->presentedViewController()) vc = vc->presentedViewController();
    return vc;
}

std::vector<ViewController*> NavigationController::visibleChildren() {
    if (auto top = topViewController()) return {top.get()};
    return {};
}

// The stack must already be in its new state, since layout and the bar read the top from it.
// Either screen may be null. When both are the same, the appearance steps are skipped, but layout
// and the delegate calls still happen.
void NavigationController::transition(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to, bool animated) {
    // A screen answering its appearance may close whatever holds this stack (a popover, say).
    const auto keepAlive = weak_from_this().lock();
    lastAnimated_ = animated;
    // A screen pushed while the stack is appearing (a start page opened from viewWillAppear) takes
    // the place of the one that was about to appear.
    const bool onScreen = isVisible() || isAppearing();
    if (to && delegate_) delegate_->navigationControllerWillShow(*this, *to, animated);
    // The screen coming on top loads in the room it gets, before its appearance loads it.
    if (isViewLoaded() && to && !to->isViewLoaded()) to->setFrameForLoading(roomForTop());
    // Both screens begin before any view moves and end after layout, so they see the final frames
    // at the end. onScreen is read once, which keeps begin and end paired even if a callback
    // changes visibility.
    if (onScreen && from && from != to) from->beginAppearanceTransition(false, animated);
    if (onScreen && to && from != to) to->beginAppearanceTransition(true, animated);
    if (isViewLoaded()) {
        if (from && from->isViewLoaded() && from != to) from->view()->removeFromSuperview();
        if (to) content_->addSubview(to->view());
        layoutContent();
    }
    if (onScreen && from && from != to) from->endAppearanceTransition();
    if (onScreen && to && from != to) to->endAppearanceTransition();
    if (to && delegate_) delegate_->navigationControllerDidShow(*this, *to, animated);
    setNeedsDisplay();
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> vc, bool animated) {
    // A screen can be in the stack only once; pushing it again, or pushing null, does nothing.
    if (!vc || std::find(stack_.begin(), stack_.end(), vc) != stack_.end()) return;
    auto from = topViewController();
    addChildViewController(vc);
    stack_.push_back(vc);
    transition(from, vc, animated);
}

// The local pointer keeps the popped screen alive after pop_back, and it stays a child until its
// disappearance has finished.
std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    if (stack_.size() <= 1) return nullptr;
    const auto keepAlive = weak_from_this().lock();
    auto from = stack_.back();
    stack_.pop_back();
    transition(from, topViewController(), animated);
    from->removeFromParentViewController();
    return from;
}

// From A, B, C, D to B, the screens C and D are returned and only D, the one showing, goes through
// the transition. A target that is already on top or not in the stack gives an empty list.
std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController& target,
                                                                                       bool animated) {
    auto it = std::find_if(stack_.begin(), stack_.end(), [&](const auto& v) { return v.get() == &target; });
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    const auto keepAlive = weak_from_this().lock();
    // Copied before the erase, which would destroy the stack's references and invalidate these
    // iterators.
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    auto from = stack_.back();
    stack_.erase(it + 1, stack_.end());
    transition(from, topViewController(), animated);
    for (auto& p : popped) p->removeFromParentViewController();
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
    if (stack_.empty()) return {};
    return popToViewController(*stack_.front(), animated);
}

// Entries must not be null. Going from A, B to A, C keeps A's parent link, adds C, and detaches B
// last, because the old top needs its parent until the transition ends.
void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated) {
    auto from = topViewController();
    for (auto& old : stack_)
        if (std::find(vcs.begin(), vcs.end(), old) == vcs.end() && old != from) old->removeFromParentViewController();
    stack_.clear();
    for (auto& vc : vcs) {
        if (vc->parentViewController() != this) addChildViewController(vc);
        stack_.push_back(vc);
    }
    transition(from, topViewController(), animated);
    if (from && std::find(stack_.begin(), stack_.end(), from) == stack_.end()) from->removeFromParentViewController();
}

}  // namespace ui
