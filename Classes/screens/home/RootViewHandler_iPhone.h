#pragma once
// The phone frame: the side menu behind a navigation controller holding the phone home screen.
#include "Classes/screens/home/RootViewHandler_Common.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/RevealViewController.h"

class HomeViewController9;
class MenuViewController;

class RootViewHandler_iPhone : public RootViewHandler_Common {
public:
    // The width to which the container opens the menu.
    static constexpr double kMenuWidth = 275;

    std::shared_ptr<ui::View> view() override;
    std::shared_ptr<ui::ViewController> getRootViewController() override;
    void updateSection(int section) override;
    void popOutofSecureArea() override;

    const std::shared_ptr<HomeViewController9>& hVC() const { return hVC_; }
    const std::shared_ptr<MenuViewController>& menuVC() const { return menuVC_; }
    const std::shared_ptr<ui::NavigationController>& navigationController() const { return navigationController_; }
    const std::shared_ptr<ui::RevealViewController>& revealController() const { return revealController_; }

private:
    std::shared_ptr<ui::NavigationController> navigationController_;
    std::shared_ptr<HomeViewController9> hVC_;
    std::shared_ptr<ui::RevealViewController> revealController_;
    std::shared_ptr<MenuViewController> menuVC_;
};
