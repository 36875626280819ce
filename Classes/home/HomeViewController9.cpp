/*
 * Shows a blank home page whose menu button slides the side menu in and out, and acts on the entry
 * picked there. Picking an entry first toggles the menu; only the settings entry then leads to
 * another screen.
 */
#include "Classes/home/HomeViewController9.h"

#include "Classes/home/ScreenCatalogue.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/RevealViewController.h"

HomeViewController9::HomeViewController9() { setTitle(L("Brivane")); }

void HomeViewController9::viewDidLoad() {
    view()->setBackgroundColor(ui::Color::whiteColor());
    auto menu = ui::BarButtonItem::withImage(ui::Image::named("menu.png").asTemplate(), ui::BarButtonItemStyle::Plain,
                                             [this](ui::BarButtonItem&) {
                                                 if (auto* reveal = revealViewController()) reveal->revealToggle(true);
                                             });
    menu->setWidth(40);
    navigationItem().setLeftBarButtonItem(menu);
}

void HomeViewController9::updateSection(int section) {
    lastSection_ = section;
    ++sectionUpdates_;
}

void HomeViewController9::userDidSwitchToControllerAtIndexPath(const std::string& title) {
    if (auto* reveal = revealViewController()) reveal->revealToggle(true);
    // The title is compared in its translated form, so the menu has to pass the localized text.
    if (title != L("Settings") || !navigationController()) return;
    // Back to the root first, so that choosing the settings repeatedly does not pile up copies of
    // the screen.
    navigationController()->popToRootViewController(false);
    navigationController()->pushViewController(ScreenCatalogue::open("SettingsViewController2"), true);
}
