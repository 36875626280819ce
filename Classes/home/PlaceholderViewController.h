#pragma once
// Stands in for a screen that is not built yet: an empty page that carries the screen's name.
#include <string>

#include "Platform/ui/ViewController.h"

class PlaceholderViewController : public ui::ViewController {
public:
    explicit PlaceholderViewController(std::string screenName) : screenName_(std::move(screenName)) {}
    const std::string& screenName() const { return screenName_; }
    void viewDidLoad() override { view()->setBackgroundColor(ui::Color::whiteColor()); }

private:
    std::string screenName_;
};
