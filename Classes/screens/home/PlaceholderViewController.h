#pragma once
// Stands in for a screen that is not built yet: an empty page that carries the screen's name. It
// answers updateView and setReturnToMenu as the screen will.
#include <string>

#include "Classes/screens/home/ReturnsToMenu.h"
#include "Classes/screens/home/UpdatableScreen.h"
#include "Platform/ui/ViewController.h"

class PlaceholderViewController : public ui::ViewController, public UpdatableScreen, public ReturnsToMenu {
public:
    explicit PlaceholderViewController(std::string screenName) : screenName_(std::move(screenName)) {
        setTitle(screenName_);
    }
    const std::string& screenName() const { return screenName_; }
    void viewDidLoad() override { view()->setBackgroundColor(ui::Color::whiteColor()); }
    void updateView() override { ++updateViewCalls_; }
    int updateViewCalls() const { return updateViewCalls_; }
    void setReturnToMenu(bool returnToMenu) override { returnToMenu_ = returnToMenu; }
    bool returnToMenu() const { return returnToMenu_; }

private:
    std::string screenName_;
    int updateViewCalls_ = 0;
    bool returnToMenu_ = false;
};
