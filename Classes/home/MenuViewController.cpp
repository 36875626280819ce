#include "Classes/home/MenuViewController.h"

#include "Platform/foundation/Localize.h"
#include "Platform/ui/Button.h"

void MenuViewController::viewDidLoad() {
    view()->setBackgroundColor(ui::Color::whiteColor());
    // Until the menu's rows are built: the way to the settings.
    auto settings = std::make_shared<ui::Button>(ui::ButtonType::System, ui::Rect{20, 80, 200, 44});
    settings->setTitle(L("Settings"));
    settings->addTarget([this](ui::Control&) {
        if (delegate_) delegate_->userDidSwitchToControllerAtIndexPath(L("Settings"));
    });
    view()->addSubview(settings);
}
