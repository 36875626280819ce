/*
 * Builds the phone's home screen, menu and containers on the first call of view and keeps them in
 * members; before that, updateSection and popOutofSecureArea do nothing.
 */
#include "Classes/screens/home/RootViewHandler_iPhone.h"

#include "Classes/screens/home/HomeViewController9.h"
#include "Classes/screens/home/MenuViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"

std::shared_ptr<ui::View> RootViewHandler_iPhone::view() {
    if (!revealController_) {
        hVC_ = ScreenCatalogue::open<HomeViewController9>("HomeViewController9");
        menuVC_ = ScreenCatalogue::open<MenuViewController>("MenuViewController");
        // The menu is given a plain pointer to the home screen, so hVC_ must be opened first; the
        // member then holds that screen for as long as this frame keeps it.
        menuVC_->setDelegate(hVC_.get());
        navigationController_ = std::make_shared<ui::NavigationController>();
        navigationController_->pushViewController(hVC_, true);
        revealController_ = std::make_shared<ui::RevealViewController>(menuVC_, navigationController_);
        revealController_->setRearViewRevealWidth(kMenuWidth);
    }
    return revealController_->view();
}

std::shared_ptr<ui::ViewController> RootViewHandler_iPhone::getRootViewController() { return revealController_; }

void RootViewHandler_iPhone::updateSection(int section) {
    if (hVC_) hVC_->updateSection(section);
}

void RootViewHandler_iPhone::popOutofSecureArea() {
    if (navigationController_) navigationController_->popToRootViewController(false);
}
