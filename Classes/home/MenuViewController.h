#pragma once
// The side menu behind the phone home screen. Placeholder: an empty page until the menu rows are built.
#include "Classes/home/MenuViewControllerDelegate.h"
#include "Platform/ui/ViewController.h"

class MenuViewController : public ui::ViewController {
public:
    MenuViewControllerDelegate* delegate() const { return delegate_; }
    void setDelegate(MenuViewControllerDelegate* d) { delegate_ = d; }

    void viewDidLoad() override;

private:
    MenuViewControllerDelegate* delegate_ = nullptr;  // not owned
};
