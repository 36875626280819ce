#include "Classes/screens/home/ScreenRefresh.h"

#include <memory>

#include "Classes/screens/home/UpdatableScreen.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Window.h"

namespace {
// Alive while a redraw waits in the run loop; a run loop that drops its tasks drops it too.
std::weak_ptr<int> pendingRedraw;
}  // namespace

void ScreenRefresh::ledgerChanged() {
    if (!pendingRedraw.expired()) return;
    auto token = std::make_shared<int>(0);
    pendingRedraw = token;
    fnd::RunLoop::main().post([token] {
        pendingRedraw.reset();
        redrawShownScreens();
    });
}

void ScreenRefresh::redrawShownScreens() {
    for (const auto& screen : ui::Application::shared().window().shownScreens())
        if (auto* updatable = dynamic_cast<UpdatableScreen*>(screen.get())) updatable->updateView();
}
