/*
 * Shows a blank tablet home page with a settings button and records the section refreshes it is
 * asked for. The popover is kept in popover_ so that squishPopup() can close it later.
 */
#include "Classes/home/HomeViewController3.h"

#include "Classes/home/ScreenCatalogue.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/NavigationController.h"

HomeViewController3::HomeViewController3() { setTitle(L("Brivane")); }

void HomeViewController3::viewDidLoad() {
    view()->setBackgroundColor(ui::Color::whiteColor());
    // Until the home screen's bars are built: the settings in their popover.
    auto settings =
        ui::BarButtonItem::withTitle(L("Settings"), ui::BarButtonItemStyle::Plain, [this](ui::BarButtonItem& item) {
            // Closes a popover that is still open, so a second tap does not stack another on top.
            squishPopup();
            popover_ = ui::PopoverController::make(
                ui::NavigationController::withRoot(ScreenCatalogue::open("SettingsViewController2")));
            popover_->presentFromBarButtonItem(item);
        });
    navigationItem().setRightBarButtonItem(settings);
}

void HomeViewController3::updateSection(int section) {
    lastSection_ = section;
    // Counted as well, so that two requests for the same section can be told apart.
    ++sectionUpdates_;
}

void HomeViewController3::squishPopup() {
    if (popover_) popover_->dismissPopover(false);
    popover_.reset();
}
