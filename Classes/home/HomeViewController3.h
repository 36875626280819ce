#pragma once
// The tablet home screen, master of the split view. Placeholder until the dashboard is built: an
// empty page under the title that remembers the refresh requests it receives.
#include "Platform/ui/PopoverController.h"
#include "Platform/ui/ViewController.h"

class RootViewHandler_iPad;

class HomeViewController3 : public ui::ViewController {
public:
    HomeViewController3();

    void viewDidLoad() override;
    void updateSection(int section);
    // Closes the popover the home screen opened, if any.
    void squishPopup();

    RootViewHandler_iPad* rootViewHandler() const { return rootViewHandler_; }
    void setRootViewHandler(RootViewHandler_iPad* handler) { rootViewHandler_ = handler; }

    int lastSection() const { return lastSection_; }
    int sectionUpdates() const { return sectionUpdates_; }

private:
    RootViewHandler_iPad* rootViewHandler_ = nullptr;  // the frame owns this screen
    std::shared_ptr<ui::PopoverController> popover_;
    int lastSection_ = -1;
    int sectionUpdates_ = 0;
};
