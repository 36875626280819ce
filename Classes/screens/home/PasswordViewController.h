#pragma once
// The "Password Lock" screen: the lock on or off, its password (typed twice), the address a
// forgotten password is mailed to, and the grace period before the lock asks again. Save writes
// the lock's settings; the grace period is written as soon as it is chosen. The lock itself is
// the application delegate's.
#include <memory>

#include "Platform/ui/Label.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/Switch.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/ViewController.h"

class PasswordViewController : public ui::ViewController, public ui::TextFieldDelegate {
public:
    PasswordViewController();

    void viewDidLoad() override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    void onOffSwitchAction();
    void segmentedContolTapped();
    void savePasswordSettings();

private:
    void enableFields(bool on);
    // The first failing check's message, or "" when the fields may be stored.
    std::string validationMessage() const;

    std::shared_ptr<ui::Switch> onOff_;
    std::shared_ptr<ui::TextField> password_;
    std::shared_ptr<ui::TextField> confirmPassword_;
    std::shared_ptr<ui::TextField> passwordEmail_;
    std::shared_ptr<ui::Label> statusOut_;
    std::shared_ptr<ui::SegmentedControl> delayControl_;
    std::shared_ptr<ui::Label> pwdLockCaption_, pwdCaption_, confirmCaption_, emailCaption_, delayCaption_,
        secondsCaption_;
};
