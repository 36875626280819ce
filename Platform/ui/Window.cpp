/*
 * Keeps the root screen and the overlays above it in one subview list. overlays_ only records the
 * level of each overlay, by weak reference; the subview list decides which lies above which, so
 * the queries walk that list. Adding an overlay, setting a root or a change of screen ends in
 * layoutSubviews(), which first brings the keyboard overlay in line with the focused field and
 * then sets the frames. describe() adds the app-wide state to the window's node.
 */
#include "Platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "Platform/foundation/Clock.h"
#include "Platform/foundation/NumberFormatter.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/TextField.h"

namespace ui {

namespace {
constexpr double kStatusBarHeight = 20;
}

Window::Window() {
    const Size s = Device::screenSize();
    setFrame({0, 0, s.width, s.height});
    setBackgroundColor(Color::black());
}

void Window::setRootViewController(std::shared_ptr<ViewController> vc) {
    if (vc == root_) return;
    // Keeps the old controller alive until its closing call below, after root_ has let go of it.
    auto old = root_;
    // The new root loads in the room below the status bar, before its appearance loads it.
    if (vc && !vc->isViewLoaded()) vc->setFrameForLoading(rootFrame());
    if (old) old->beginAppearanceTransition(false, false);
    if (vc) vc->beginAppearanceTransition(true, false);
    if (old && old->isViewLoaded()) old->view()->removeFromSuperview();
    root_ = vc;
    if (vc) {
        auto v = vc->view();
        // Index 0 puts the root beneath the overlays already on show. root_ is set by now because
        // layoutSubviews() sizes the root through it.
        insertSubview(v, 0);
        layoutSubviews();
    }
    if (old) old->endAppearanceTransition();
    if (vc) vc->endAppearanceTransition();
    changed();
}

namespace {
// Walks depth first and adds a view's controller before those inside it, which gives the
// outermost-first order. A hidden view cuts off its whole subtree.
void collectScreens(const View& view, std::vector<std::shared_ptr<ViewController>>& screens) {
    if (view.isHidden()) return;
    if (auto* screen = view.viewController())
        if (auto held = screen->weak_from_this().lock()) screens.push_back(std::move(held));
    for (const auto& sub : view.subviews()) collectScreens(*sub, screens);
}
}  // namespace

std::vector<std::shared_ptr<ViewController>> Window::shownScreens() const {
    std::vector<std::shared_ptr<ViewController>> screens;
    for (const auto& sub : subviews()) collectScreens(*sub, screens);
    return screens;
}

void Window::makeKeyAndVisible() {
    visible_ = true;
    changed();
}

void Window::addOverlay(std::shared_ptr<View> view, OverlayLevel level) {
    // Adding an overlay again moves it: the old entry goes first, so the view is not listed at two
    // levels.
    removeOverlay(*view);
    // Above every overlay of the same or a lower level.
    std::size_t index = subviews().size();
    // The root has no entry in overlays_ and is passed over. With the root, a modal (10) and an
    // alert (50) on show, a sheet (40) stops at the alert and goes in at index 2.
    for (std::size_t i = 0; i < subviews().size(); ++i) {
        auto it =
            std::find_if(overlays_.begin(), overlays_.end(), [&](auto& o) { return o.first.lock() == subviews()[i]; });
        if (it != overlays_.end() && it->second > level) {
            index = i;
            break;
        }
    }
    overlays_.emplace_back(view, level);
    insertSubview(view, index);
    layoutSubviews();
}

void Window::removeOverlay(const View& view) {
    overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(),
                                   [&](auto& o) {
                                       auto v = o.first.lock();
                                       // Entries whose view has died are swept out on the way.
                                       return !v || v.get() == &view;
                                   }),
                    overlays_.end());
    if (view.superview() == this) const_cast<View&>(view).removeFromSuperview();
}

std::vector<std::pair<std::shared_ptr<View>, OverlayLevel>> Window::overlays() const {
    std::vector<std::pair<std::shared_ptr<View>, OverlayLevel>> out;
    for (auto& v : subviews())
        for (auto& o : overlays_)
            if (o.first.lock() == v) out.emplace_back(v, o.second);
    return out;
}

std::shared_ptr<View> Window::blockingOverlay() const {
    auto list = overlays();
    // From the top down: a banner above an alert is skipped and the alert is still found.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((it->second == OverlayLevel::Alert || it->second == OverlayLevel::Sheet) && !it->first->isHidden())
            return it->first;
    return nullptr;
}

Rect Window::rootFrame() const {
    const Rect b = bounds();
    return {0, kStatusBarHeight, b.width, b.height - kStatusBarHeight};
}

void Window::screenDidChange() {
    const Size s = Device::screenSize();
    setFrame({0, 0, s.width, s.height});
    layoutSubviews();
    changed();
}

void Window::syncKeyboard() {
    std::shared_ptr<View> wanted;
    // With no first responder the cast gives null, as it does for one that is not a text field,
    // and the keyboard goes away.
    if (auto* field = dynamic_cast<TextField*>(Application::shared().firstResponder())) wanted = field->inputView();
    if (wanted == keyboard_) return;
    if (keyboard_) removeOverlay(*keyboard_);
    // Set before addOverlay(), whose layoutSubviews() comes back here: the inner call then finds
    // wanted equal to keyboard_ and returns.
    keyboard_ = wanted;
    if (keyboard_) addOverlay(keyboard_, OverlayLevel::Keyboard);
}

void Window::layoutSubviews() {
    syncKeyboard();
    const Rect b = bounds();
    if (root_ && root_->isViewLoaded()) root_->view()->setFrame(rootFrame());
    for (auto& [view, level] : overlays()) {
        if (level == OverlayLevel::Keyboard) {
            // A keyboard keeps its own height; one without a height gets 216.
            const double h = view->frame().height > 0 ? view->frame().height : 216;
            view->setFrame({0, b.height - h, b.width, h});
        } else if (level == OverlayLevel::Banner) {
            // A window 320 wide gives a banner of 304 at x = 8, one 1024 wide a banner of 500 at x
            // = 262.
            const double w = std::min(b.width - 16, 500.0);
            view->setFrame({(b.width - w) / 2, 24, w, 64});
        } else {
            view->setFrame(b);
        }
    }
}

void Window::describe(fnd::Value& node) const {
    View::describe(node);
    auto& app = Application::shared();
    node["device"] = Device::kindName(Device::kind());
    node["landscape"] = isLandscape(Device::orientation());
    node["title"] = app.displayName();
    node["badge"] = app.applicationIconBadgeNumber();
    // The number as the page title shows it, written as the device's locale writes a count.
    if (app.applicationIconBadgeNumber() > 0)
        node["badgeText"] = fnd::NumberFormatter::count(app.applicationIconBadgeNumber());
    node["statusBar"] = kStatusBarHeight;
    node["active"] = app.applicationState() == ApplicationState::Active;
    if (app.isNetworkActivityIndicatorVisible()) node["networkActivity"] = true;
    if (app.statusBarStyle() == StatusBarStyle::LightContent) node["lightStatusBar"] = true;
    if (!app.documentTypes().empty()) {
        fnd::ValueList types(app.documentTypes().begin(), app.documentTypes().end());
        node["documentTypes"] = std::move(types);
    }
    const std::time_t t = static_cast<std::time_t>(std::floor(fnd::Clock::now()));
    std::tm tm{};
    localtime_r(&t, &tm);
    // Five characters and the terminator fit in the eight bytes.
    char buf[8];
    std::strftime(buf, sizeof buf, "%H:%M", &tm);
    node["time"] = std::string(buf);
    fnd::ValueList urls(app.openedURLs().begin(), app.openedURLs().end());
    if (!urls.empty()) node["openedURLs"] = std::move(urls);
}

}  // namespace ui
