/*
 * Decides whether a user could really give input to a view at this moment, and names the reason if
 * not. `inputRefusal` asks in turn whether the view is in the window, shown, not covered by a
 * blocking overlay, enabled and, for typing, editable. The first failing test supplies the answer,
 * and nullptr means the input may go ahead. It only reads the current screen, so the answer holds
 * until that changes.
 */
#include "Platform/ui/InputGate.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "Platform/ui/Application.h"
#include "Platform/ui/Control.h"
#include "Platform/ui/Driver.h"
#include "Platform/ui/PopoverController.h"
#include "Platform/ui/SearchBar.h"
#include "Platform/ui/TextInput.h"
#include "Platform/ui/Window.h"

namespace ui {

namespace {

// The subview of the window that holds `view`; nullptr when the view is not in the window.
const View* layerOf(const View& view, const Window& window) {
    const View* layer = &view;
    while (layer->superview() && layer->superview() != &window) layer = layer->superview();
    return layer->superview() == &window ? layer : nullptr;
}

// Rectangles that merely touch do not overlap: spans 0 to 10 and 10 to 20 fail `b.x < a.maxX()`.
bool overlaps(Rect a, Rect b) { return a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY(); }

// Whether nothing that takes every touch (an alert, a sheet, a popover, a modal screen) lies above
// the layer of `view`.
bool onCurrentScreen(const View& view, const View& layer, const Window& window) {
    std::shared_ptr<View> top;
    OverlayLevel topLevel = OverlayLevel::Modal;
    // The last match in the list wins. Keyboards and banners are passed over because they leave
    // the screen below usable.
    for (const auto& [overlay, level] : window.overlays())
        if (level != OverlayLevel::Keyboard && level != OverlayLevel::Banner && !overlay->isHidden()) {
            top = overlay;
            topLevel = level;
        }
    if (!top) return true;
    const auto& layers = window.subviews();
    const auto at = [&](const View* v) {
        return std::find_if(layers.begin(), layers.end(), [v](const auto& l) { return l.get() == v; });
    };
    // Later subviews lie higher. With a root at 0 and a sheet at 1, a view in the root fails (0 >=
    // 1) and one in the sheet passes (1 >= 1).
    if (at(&layer) >= at(top.get())) return true;
    const std::optional<Rect> passthrough =
        topLevel == OverlayLevel::Popover ? PopoverController::passthroughOf(*top) : std::nullopt;
    // A popover may leave a rectangle below it usable; overlapping it partly is enough, compared
    // in window coordinates.
    return passthrough && overlaps(view.convertRectToAncestor(view.bounds(), &window), *passthrough);
}

bool enabled(const View& view) {
    // Climbs to the top, because one disabled ancestor is enough to block the view.
    for (const View* v = &view; v; v = v->superview()) {
        if (!v->isUserInteractionEnabled()) return false;
        if (const auto* control = dynamic_cast<const Control*>(v); control && !control->isEnabled()) return false;
    }
    return true;
}

bool editable(const View& view) {
    const View* field = &view;
    // A search bar stands for the text field inside it; without one, the answer is false.
    if (const auto* bar = dynamic_cast<const SearchBar*>(&view)) field = bar->textField().get();
    return field && dynamic_cast<const TextInput*>(field) && field->canBecomeFirstResponder();
}

}  // namespace

const char* inputRefusal(const View& view, InputKind kind) {
    const Window& window = Application::shared().window();
    // The window has no superview layer to find, so it is answered before `layerOf` would refuse
    // it.
    if (&view == &window) return window.blockingOverlay() ? "not on the current screen" : nullptr;
    const View* layer = layerOf(view, window);
    if (!layer) return "not on the current screen";
    if (!isShown(view)) return "hidden";
    if (!onCurrentScreen(view, *layer, window)) return "not on the current screen";
    if (!enabled(view)) return "disabled";
    if (kind == InputKind::Typing && !editable(view)) return "not editable";
    return nullptr;
}

}  // namespace ui
