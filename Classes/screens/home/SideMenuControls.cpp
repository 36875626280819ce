/*
 * Gives a phone screen its way to the side menu: a button at the left of the navigation bar, and
 * the reveal controller's pan and tap gestures on the front view. On tablets install adds nothing.
 */
#include "Classes/screens/home/SideMenuControls.h"

#include <algorithm>

#include "Classes/screens/look/ImageCache.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/RevealViewController.h"

namespace {

// Recognizers are compared by pointer, so several screens asking in turn do not add the same one
// twice.
void installOnce(ui::View& view, const std::shared_ptr<ui::GestureRecognizer>& gesture) {
    const auto& installed = view.gestureRecognizers();
    if (std::find(installed.begin(), installed.end(), gesture) == installed.end()) view.addGestureRecognizer(gesture);
}

ui::BarButtonItemPtr menuButton(ui::ViewController& screen) {
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{0, 0, 40, 30});
    if (auto image = ImageCache::getTemplateImage("menu")) button->setImage(*image);
    button->setAccessibilityLabel(L("Menu"));
    // The weak reference keeps the button from owning the screen that holds it; a tap after the
    // screen has gone does nothing.
    button->addTarget([weak = screen.weak_from_this()](ui::Control&) {
        auto owner = weak.lock();
        if (auto* reveal = owner ? owner->revealViewController() : nullptr) reveal->revealToggle(true);
    });
    return ui::BarButtonItem::withCustomView(button);
}

}  // namespace

void SideMenuControls::install(ui::ViewController& screen) {
    if (ui::Device::isTablet()) return;
    requestGestures(screen);
    screen.navigationItem().setLeftBarButtonItem(menuButton(screen));
}

void SideMenuControls::requestGestures(ui::ViewController& screen) {
    auto* reveal = screen.revealViewController();
    // Without a reveal controller and its front screen there is no view to carry the gestures.
    if (!reveal || !reveal->frontViewController()) return;
    auto front = reveal->frontViewController()->view();
    installOnce(*front, reveal->panGestureRecognizer());
    installOnce(*front, reveal->tapGestureRecognizer());
}
