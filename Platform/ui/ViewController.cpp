/*
 * Runs a screen's life: loads its view on first use, passes appearance changes and device turns on
 * to its visible children, and puts other screens over it or takes them away. Ownership runs
 * downwards through shared pointers (view_, children_, presented_), while parent_, presenting_ and
 * the view's link to its controller are raw pointers, cleared when a link is cut or its target
 * dies. Presenting and dismissing both drive beginAppearanceTransition and then
 * endAppearanceTransition, which step the appearance_ state and call the will and did hooks.
 * Outlets and actions sit in maps by name, where bindOutlet and actionNamed look them up.
 */
#include "Platform/ui/ViewController.h"

#include <algorithm>

#include "Platform/foundation/Localize.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/ModalContainer.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/RevealViewController.h"
#include "Platform/ui/SplitViewController.h"
#include "Platform/ui/Window.h"

namespace ui {

namespace {
// Depth first, starting with `v` itself, so a screen whose main view is a table counts too.
bool holdsTable(const View& v) {
    if (v.kind() == ViewKind::Table) return true;
    for (const auto& s : v.subviews())
        if (holdsTable(*s)) return true;
    return false;
}
}  // namespace

ViewController::ViewController(std::string layoutName) : layoutName_(std::move(layoutName)) {}

// Ignored once a view exists, since the name is read only while loading.
void ViewController::setLayoutName(std::string name) {
    if (!view_) layoutName_ = std::move(name);
}

// Children, the presented screen and the view may have other owners and outlive this controller,
// so their raw pointers back to it are cleared. The view is left alone if another controller has
// since claimed it.
ViewController::~ViewController() {
    if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
    for (auto& c : children_) c->parent_ = nullptr;
    if (presented_) presented_->presenting_ = nullptr;
}

// A 320 by 480 screen gives a frame of 320 by 460 at the origin.
Rect ViewController::contentFrame() {
    const Size s = Device::screenSize();
    return {0, 0, s.width, s.height - 20};
}

// An overridden loadView must not call view() before it has called setView: view_ would still be
// null and loading would start over without end. By the time viewDidLoad runs view_ is set, so
// calling view() there is fine.
std::shared_ptr<View> ViewController::view() {
    if (!view_) {
        loadView();
        // An override of loadView may return without setting a view; callers still get one.
        if (!view_) setView(std::make_shared<View>(contentFrame()));
        // A layout drawn for another size fits itself to the room the container gives it (its
        // autoresizing) before the screen builds on it. Not a view holding a table: a table lays
        // out its rows when resized, and would ask the screen for rows it has not made yet.
        if (loadFrame_ && !(view_->frame() == *loadFrame_) && !holdsTable(*view_)) view_->setFrame(*loadFrame_);
        viewDidLoad();
        // Set only after viewDidLoad, so that resizes during the first load do not reach
        // viewWillLayoutSubviews before the screen has built its parts.
        didLoad_ = true;
    }
    return view_;
}

// Null drops the current view; the next view() then loads a new one and runs viewDidLoad again.
void ViewController::setView(std::shared_ptr<View> v) {
    if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
    view_ = std::move(v);
    if (view_) view_->setViewController(this);
}

// Falls back to a plain white view that stretches with its superview, both when no layout is named
// and when the named one yields nothing.
void ViewController::loadView() {
    if (!layoutName_.empty()) {
        if (auto v = Layout::load(layoutName_, *this)) {
            setView(v);
            return;
        }
    }
    auto v = std::make_shared<View>(contentFrame());
    v->setBackgroundColor(Color::whiteColor());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    setView(v);
}

InterfaceOrientation ViewController::interfaceOrientation() const { return Device::orientation(); }

void ViewController::deviceWillRotate(InterfaceOrientation to, double duration) {
    if (!isViewLoaded()) return;
    // A handler may drop the last outside owner of this screen; the local reference keeps it alive
    // for the calls below. It is null when no shared_ptr owns the screen.
    const auto keep = weak_from_this().lock();
    willRotateToInterfaceOrientation(to, duration);
    for (auto* child : visibleChildren()) child->deviceWillRotate(to, duration);
    if (presented_) presented_->deviceWillRotate(to, duration);
}

void ViewController::deviceDidRotate(InterfaceOrientation from) {
    if (!isViewLoaded()) return;
    const auto keep = weak_from_this().lock();
    didRotateFromInterfaceOrientation(from);
    for (auto* child : visibleChildren()) child->deviceDidRotate(from);
    if (presented_) presented_->deviceDidRotate(from);
}

void ViewController::viewDidResize() {
    if (didLoad_) viewWillLayoutSubviews();
}

void ViewController::setTitle(std::string t) {
    title_ = t;
    navigationItem_.setTitle(std::move(t));
}

void ViewController::setToolbarItems(std::vector<BarButtonItemPtr> items, bool) {
    toolbarItems_ = std::move(items);
    setNeedsDisplay();
}

// The item exists only once editButtonItem() has been asked for, so a screen without one just
// changes its state.
void ViewController::setEditing(bool editing, bool) {
    editing_ = editing;
    if (editItem_) {
        editItem_->setTitle(editing ? L("Done") : L("Edit"));
        editItem_->setStyle(editing ? BarButtonItemStyle::Done : BarButtonItemStyle::Plain);
    }
    setNeedsDisplay();
}

BarButtonItemPtr ViewController::editButtonItem() {
    if (!editItem_) {
        // Goes through the virtual setEditing, so a subclass's override hears the tap as well.
        editItem_ = BarButtonItem::withTitle(L("Edit"), BarButtonItemStyle::Plain,
                                             [this](BarButtonItem&) { setEditing(!editing_, true); });
    }
    return editItem_;
}

void ViewController::addChildViewController(std::shared_ptr<ViewController> child) {
    if (!child || child.get() == this) return;
    // Leaving the old parent first keeps a child in one list at a time. Adding a child again to
    // the same parent moves it to the end.
    child->removeFromParentViewController();
    child->parent_ = this;
    children_.push_back(std::move(child));
}

void ViewController::removeFromParentViewController() {
    if (!parent_) return;
    auto& list = parent_->children_;
    // The parent's list may hold the last reference; without this one, erase could destroy the
    // object before parent_ is written below.
    auto keep = weak_from_this().lock();
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& c) { return c.get() == this; }), list.end());
    parent_ = nullptr;
}

// Starts at the parent, so a container asked for its own type answers an enclosing one, not
// itself.
template <typename T>
static T* findAncestor(const ViewController* vc) {
    for (const ViewController* p = vc->parentViewController(); p; p = p->parentViewController())
        if (auto* t = dynamic_cast<T*>(const_cast<ViewController*>(p))) return t;
    return nullptr;
}

NavigationController* ViewController::navigationController() const {
    if (auto* nav = findAncestor<NavigationController>(this)) return nav;
    // A screen presented inside a navigation controller answers that one.
    return nullptr;
}
SplitViewController* ViewController::splitViewController() const { return findAncestor<SplitViewController>(this); }
RevealViewController* ViewController::revealViewController() const { return findAncestor<RevealViewController>(this); }

// A null `vc` returns without running `completion`. Otherwise everything happens within this call,
// `completion` included; `animated` is only handed on to the appearance hooks.
void ViewController::presentViewController(std::shared_ptr<ViewController> vc, bool animated,
                                           std::function<void()> completion) {
    if (!vc) return;
    // Present from the topmost presented screen, as the system does.
    ViewController* presenter = this;
    while (presenter->presented_) presenter = presenter->presented_.get();
    presenter->presented_ = vc;
    vc->presenting_ = presenter;
    // Off a tablet every style becomes full screen: a FormSheet on a phone is shown as FullScreen.
    const auto style = Device::isTablet() ? vc->modalStyle_ : ModalPresentationStyle::FullScreen;
    // The screen loads in the room it gets, before the container or its appearance loads it.
    if (!vc->isViewLoaded())
        vc->setFrameForLoading(ModalContainer::frameFor(style, Application::shared().window().bounds()));
    auto container = std::make_shared<ModalContainer>(vc, style);
    const bool covers = container->coversPresenter();
    // The hooks run in the order presenter will disappear, `vc` will appear, presenter did
    // disappear, `vc` did appear. A presenter that stays partly in view hears nothing.
    if (covers) presenter->beginAppearanceTransition(false, animated);
    vc->beginAppearanceTransition(true, animated);
    Application::shared().window().addOverlay(container, OverlayLevel::Modal);
    if (covers) presenter->endAppearanceTransition();
    vc->endAppearanceTransition();
    if (completion) completion();
}

// Climbs the parents, so a screen inside a presented container finds the presenter too.
ViewController* ViewController::presentingViewController() const {
    for (const ViewController* vc = this; vc; vc = vc->parent_)
        if (vc->presenting_) return vc->presenting_;
    return nullptr;
}

PopoverController* ViewController::popoverController() const {
    for (const ViewController* vc = this; vc; vc = vc->parent_)
        if (vc->popover_) return vc->popover_;
    return nullptr;
}

// If A presented B and B presented C, a call on A removes C and then B, a call on B removes only
// C, and a call on C removes C itself. With nothing to dismiss, `completion` still runs.
void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    // A screen inside a presented container dismisses that container.
    if (!presented_ && !presenting_ && parent_) {
        parent_->dismissViewController(animated, std::move(completion));
        return;
    }
    ViewController* presenter = presented_ ? this : presenting_;
    if (!presenter || !presenter->presented_) {
        if (completion) completion();
        return;
    }
    // Dismissing a screen also dismisses everything it presented.
    auto vc = presenter->presented_;
    if (vc->presented_) vc->dismissViewController(false);
    // The hooks below may release the presenter, which is used up to the end. The local `vc` does
    // the same for the dismissed screen, which may be this object, once presented_ is reset.
    auto keepPresenter = presenter->weak_from_this().lock();
    auto* container = dynamic_cast<ModalContainer*>(vc->view()->superview());
    // With no modal container found around the view, the presenter is taken to have been covered
    // and gets its appearance calls.
    const bool covers = !container || container->coversPresenter();
    vc->beginAppearanceTransition(false, animated);
    if (covers) presenter->beginAppearanceTransition(true, animated);
    if (container) Application::shared().window().removeOverlay(*container);
    presenter->presented_.reset();
    vc->presenting_ = nullptr;
    vc->endAppearanceTransition();
    if (covers) presenter->endAppearanceTransition();
    if (completion) completion();
}

bool ViewController::bindOutlet(const std::string& name, const std::shared_ptr<View>& view) {
    auto it = outlets_.find(name);
    if (it == outlets_.end() || !it->second(view)) return false;
    // Recorded only after the slot took the view, so a view of the wrong type leaves the name
    // listed in unboundOutlets().
    boundOutlets_.insert(name);
    return true;
}

std::vector<std::string> ViewController::unboundOutlets() const {
    std::vector<std::string> out;
    for (const auto& [name, slot] : outlets_)
        if (!boundOutlets_.count(name)) out.push_back(name);
    return out;
}

// The pointer leads into actions_ and stays valid while further actions are registered, as map
// entries do not move.
const ViewController::ActionHandler* ViewController::actionNamed(const std::string& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : &it->second;
}

// A repeated begin in the same direction does nothing. An opposite one turns the transition round:
// Appearing goes straight to Disappearing, and viewDidAppear is never called for it.
void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing) {
        if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing) return;
        // Loads the view if need be, so viewDidLoad comes before viewWillAppear.
        view();
        appearance_ = Appearance::Appearing;
        appearingAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing) return;
        appearance_ = Appearance::Disappearing;
        appearingAnimated_ = animated;
        viewWillDisappear(animated);
    }
    // Asked after this screen's own hook, so children that the hook brought on screen are
    // included.
    for (auto* child : visibleChildren()) child->beginAppearanceTransition(appearing, animated);
}

// Takes `animated` from the matching begin. With no transition under way it returns without
// telling the children, so a stray end is harmless.
void ViewController::endAppearanceTransition() {
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearingAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearingAnimated_);
    } else {
        return;
    }
    for (auto* child : visibleChildren()) child->endAppearanceTransition();
}

}  // namespace ui
