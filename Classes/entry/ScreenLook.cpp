#include "Classes/entry/ScreenLook.h"

#include "Classes/entry/iOS7Theme.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

void ScreenLook::tintNavigationBar(ui::ViewController& screen) {
    if (auto* nav = screen.navigationController())
        nav->navigationBar().setBarTintColor(iOS7Theme::navigationBarBGColor());
}

bool ScreenLook::allowsOrientation(ui::InterfaceOrientation orientation) {
    return ui::Device::isTablet() || orientation == ui::InterfaceOrientation::Portrait;
}
