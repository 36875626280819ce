/*
 * Holds the bar tint, rotation rule and bottom toolbar layout that screens share; it keeps no
 * state of its own.
 */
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

bool ScreenLook::placeTableAboveToolbar(ui::ViewController& screen, ui::View& table, ui::View& toolbar) {
    const ui::Rect b = screen.view()->bounds();
    const double h = toolbar.frame().height;
    toolbar.setFrame({b.x, b.y + b.height - h, b.width, h});
    const ui::Rect above{b.x, b.y, b.width, b.height - h};
    // The toolbar is placed in any case, but the answer concerns the table alone. In a view 1000
    // high with a toolbar of 44, the toolbar starts at 956 and the table is 956 high.
    if (table.frame() == above) return false;
    table.setFrame(above);
    return true;
}
