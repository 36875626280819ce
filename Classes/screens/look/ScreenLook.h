#pragma once
// What every entry screen does alike when it loads and turns.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Classes/screens/look/BudgetNavBarView.h"
#include "Platform/ui/BarButtonItem.h"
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

    // Where a monthly list places its bottom toolbar (`toolbarHeight` high) and its table when it
    // loads its view in `base` (the navigation controller's bounds on tablets, its own on phones).
    struct ListFrames {
        ui::Rect toolbar;
        ui::Rect table;
    };
    static ListFrames listFramesIn(ui::Rect base, double toolbarHeight);
    // The title view of a screen that steps through months, with its previous and next buttons
    // connected, placed in `screen`'s navigation item with the system Add button at the right.
    static std::shared_ptr<BudgetNavBarView> showMonthTitle(ui::ViewController& screen, std::function<void()> previous,
                                                            std::function<void()> next, std::function<void()> add);
    // A toolbar button showing `image`, named `label` for the reader, running `action` on a tap.
    static std::shared_ptr<ui::BarButtonItem> toolbarIcon(const std::optional<ui::Image>& image,
                                                          const std::string& label, std::function<void()> action);
};
