#pragma once
// "Create Group": creates a Family Sync group with this device as its primary. The group name is
// checked with the service on the screen's own queue when its field is left; the answer shows
// beside the name but blocks nothing, the service decides. Create validates the fields one at a
// time, sends the request and, on "success", leaves the screen with the welcome alert; otherwise
// the status label says why and nothing is stored. Leaving the screen while a check waits ends the
// check's request and waits for nothing.
#include <memory>
#include <string>

#include "Platform/foundation/SerialQueue.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/ViewController.h"

class CreateGroupViewController : public ui::ViewController, public ui::TextFieldDelegate {
public:
    CreateGroupViewController();
    ~CreateGroupViewController() override;

    void viewDidLoad() override;
    void createGroup();
    // On the name-check queue: asks the service and hands the answer to the main thread, as long as
    // the screen is there. It holds nothing of the screen while it waits.
    static void checkAvailability(const std::weak_ptr<ui::ViewController>& screen, const std::string& groupName);
    void setAsAvailable();
    void setAsUnavailable();
    // Moves the form up (or back down) by `amount` points, clear of the keyboard.
    void setViewMovedUp(bool movedUp, double amount);

    void textFieldDidBeginEditing(ui::TextField& field) override;
    bool textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;

    // Tests: waits until the name checks queued so far have run (their answers are then posted
    // to the main run loop).
    void waitForNameCheck() { nameCheckQueue_.waitUntilAllOperationsAreFinished(); }

private:
    std::string validationFailure() const;

    std::shared_ptr<ui::Label> groupNameCaption_, availability_, passwordCaption_, confirmPasswordCaption_,
        emailCaption_, deviceNameCaption_, statusMessage_;
    std::shared_ptr<ui::TextField> groupName_, password_, confirmPassword_, email_, deviceName_;
    std::shared_ptr<ui::Button> createGroupButton_;
    double liftedBy_ = 0;
    fnd::SerialQueue nameCheckQueue_;  // ending it cancels a check under way
};
