#pragma once
// "Join Group": brings this device into an existing Family Sync group, and leads through its
// Create Group button and a help text to the create screen. Join validates the fields, sends the
// request and, on "success", leaves the screen with the alert asking for the initial data;
// otherwise the status label says why and nothing is stored. Group names and passwords are held
// to the characters the create screen allows.
#include <memory>
#include <string>

#include "Platform/ui/AlertView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/ViewController.h"

class JoinGroupViewController : public ui::ViewController, public ui::TextFieldDelegate {
public:
    JoinGroupViewController();

    void viewDidLoad() override;
    // Leaves the screen at once when the device is in a group (one was just created from here).
    void viewDidAppear(bool animated) override;
    void joinGroup();
    // The Create Group button: the help text, then the create screen.
    void createGroup();
    // The info button: the help text alone.
    void showInfo();
    void launchCreateGroup();

    bool textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

private:
    void showInfoLocal(bool thenCreate);

    std::shared_ptr<ui::Label> groupNameCaption_, passwordCaption_, deviceNameCaption_, statusMessage_;
    std::shared_ptr<ui::TextField> groupName_, password_, deviceName_;
    std::shared_ptr<ui::Button> joinGroupButton_, createGroupButton_, infoButton_;
};
