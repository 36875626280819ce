#pragma once
// The phone home screen. Placeholder until the dashboard is built: an empty page under the title,
// with the menu button, that remembers the refresh requests it receives.
#include "Classes/home/MenuViewControllerDelegate.h"
#include "Platform/ui/ViewController.h"

class HomeViewController9 : public ui::ViewController, public MenuViewControllerDelegate {
public:
    HomeViewController9();

    void viewDidLoad() override;
    void updateSection(int section);
    void userDidSwitchToControllerAtIndexPath(const std::string& title) override;

    // The last HomeSection code received (-1 before any) and how many were received.
    int lastSection() const { return lastSection_; }
    int sectionUpdates() const { return sectionUpdates_; }

private:
    int lastSection_ = -1;
    int sectionUpdates_ = 0;
};
