/*
 * Puts delivered notifications on the window as banner overlays and passes a tap back to the
 * application. sync() matches the banners on the window with the delivered list by notification
 * id, drops those no longer listed, then adds at most one, for the last entry.
 */
#include "Platform/ui/Banner.h"

#include <algorithm>

#include "Platform/ui/Application.h"
#include "Platform/ui/Window.h"

namespace ui {

Banner::Banner(LocalNotification n) : notification_(std::move(n)) {}

bool Banner::tap() {
    Application::shared().tapBanner(notification_.id);
    return true;
}

void Banner::describe(fnd::Value& node) const {
    View::describe(node);
    node["title"] = Application::shared().displayName();
    node["text"] = notification_.alertBody;
}

void Banner::sync(Window& window, const std::vector<LocalNotification>& delivered) {
    for (auto& [view, level] : window.overlays()) {
        if (level != OverlayLevel::Banner) continue;
        auto* banner = dynamic_cast<Banner*>(view.get());
        const bool still = banner && std::any_of(delivered.begin(), delivered.end(),
                                                 [&](const auto& n) { return n.id == banner->notification_.id; });
        if (!still) window.removeOverlay(*view);
    }
    // The newest banner only: older ones wait underneath until it goes.
    if (delivered.empty()) return;
    // With 4 and 5 delivered and 4 already showing, 4 stays and 5 is added. Once 5 leaves the
    // list, 4 is the newest again and its banner is found, so nothing is added.
    const LocalNotification& newest = delivered.back();
    for (auto& [view, level] : window.overlays())
        if (auto* b = dynamic_cast<Banner*>(view.get()); b && b->notification_.id == newest.id) return;
    auto banner = std::make_shared<Banner>(newest);
    window.addOverlay(banner, OverlayLevel::Banner);
}

}  // namespace ui
