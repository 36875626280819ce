/*
 * Collects the layout and bar-button helpers that screens share. They keep no state: each works on
 * the screen or views passed in, or returns frames or new parts for the caller to use.
 */
#include "Classes/screens/look/ScreenLook.h"

#include "Classes/screens/look/iOS7Theme.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

void ScreenLook::tintNavigationBar(ui::ViewController& screen) {
    // A screen outside a navigation stack has no bar, so nothing happens.
    if (auto* nav = screen.navigationController())
        nav->navigationBar().setBarTintColor(iOS7Theme::navigationBarBGColor());
}

bool ScreenLook::allowsOrientation(ui::InterfaceOrientation orientation) {
    return ui::Device::isTablet() || orientation == ui::InterfaceOrientation::Portrait;
}

// Puts the toolbar on the bottom edge and gives the table the rest: with bounds 480 high and a 44
// point toolbar, both the toolbar's top and the table's height are 436. The result is true only
// when the table's frame changed, so repeated calls with the same bounds return false.
bool ScreenLook::placeTableAboveToolbar(ui::ViewController& screen, ui::View& table, ui::View& toolbar) {
    const ui::Rect b = screen.view()->bounds();
    const double h = toolbar.frame().height;
    toolbar.setFrame({b.x, b.y + b.height - h, b.width, h});
    const ui::Rect above{b.x, b.y, b.width, b.height - h};
    if (table.frame() == above) return false;
    table.setFrame(above);
    return true;
}

// A screen's view starts below its navigation bar, so the toolbar sits on the bottom edge of `base`
// on every device, with nothing left under it.
ScreenLook::ListFrames ScreenLook::listFramesIn(ui::Rect base, double toolbarHeight) {
    return {.toolbar = {base.x, base.y + base.height - toolbarHeight, base.width, toolbarHeight},
            .table = {base.x, base.y, base.width, base.height - toolbarHeight}};
}

std::shared_ptr<ui::BarButtonItem> ScreenLook::toolbarIcon(const std::optional<ui::Image>& image,
                                                           const std::string& label, std::function<void()> action) {
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{0, 0, 30, 30});
    // Without an image the button still has its size, label and action.
    if (image) button->setBackgroundImage(*image);
    button->setAccessibilityLabel(label);
    button->addTarget([action = std::move(action)](ui::View&) { action(); });
    return ui::BarButtonItem::withCustomView(button);
}

// Replaces the screen's title view and its right bar item. The returned view has no texts yet, so
// the caller keeps it to write the title and subtitle. The three callbacks live as long as the
// buttons that hold them, so whatever they capture must stay valid that long.
std::shared_ptr<BudgetNavBarView> ScreenLook::showMonthTitle(ui::ViewController& screen, std::function<void()> previous,
                                                             std::function<void()> next, std::function<void()> add) {
    auto title = std::make_shared<BudgetNavBarView>(ui::Rect{69, 0, 182, 44});
    title->prevButton()->addTarget([previous = std::move(previous)](ui::View&) { previous(); });
    title->nextButton()->addTarget([next = std::move(next)](ui::View&) { next(); });
    screen.navigationItem().setTitleView(title);
    screen.navigationItem().setRightBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::SystemItem::Add, [add = std::move(add)](ui::BarButtonItem&) { add(); }));
    return title;
}
