#pragma once
// "Assign Icon": a grid of the 17 stock account icons with a red ring around the selected one.
// "Select" answers the selected icon's file name (none when nothing is selected), Cancel answers
// none; the screen never closes itself.
#include <array>
#include <memory>
#include <string>

#include "Classes/screens/accounts/AccountIconSelectVCDelegate.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/ViewController.h"

class AccountIconSelectVC : public ui::ViewController {
public:
    // The stock icons in grid order; the first is every account's default icon.
    static const std::array<std::string, 17>& allIcons();

    AccountIconSelectVC();

    std::string currentIcon;                          // set by the opener before the screen loads
    AccountIconSelectVCDelegate* delegate = nullptr;  // not retained
    std::shared_ptr<ui::Button> currentSelection;     // the selected grid button, or none

    const std::shared_ptr<ui::ImageView>& redRing() const { return redRing_; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    void buttonTapped(ui::Button& button);
    void cancelAndReturn();
    void addAndReturn();

private:
    void ringAround(const std::shared_ptr<ui::Button>& button);

    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::View> innerView_;
    std::shared_ptr<ui::ImageView> redRing_;
};
