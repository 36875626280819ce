#pragma once
// What every entry screen does alike when it loads and turns.
#include "Platform/ui/ViewController.h"

class ScreenLook {
public:
    // Hands the theme's bar tint (iOS7Theme::navigationBarBGColor: none, so the bar keeps its
    // default look) to the screen's navigation bar.
    static void tintNavigationBar(ui::ViewController& screen);
    // Tablets turn to every orientation; phones keep portrait.
    static bool allowsOrientation(ui::InterfaceOrientation orientation);
    // Lays `toolbar` along the bottom of `screen`'s view and `table` over the rest; answers whether
    // the table's frame changed.
    static bool placeTableAboveToolbar(ui::ViewController& screen, ui::View& table, ui::View& toolbar);
};
