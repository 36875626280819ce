#pragma once
// The side menu's delegate: hears the title of the tapped row.
#include <string>

class MenuViewControllerDelegate {
public:
    virtual ~MenuViewControllerDelegate() = default;
    virtual void userDidSwitchToControllerAtIndexPath(const std::string& title) = 0;
};
