#pragma once
// "Network Import": the gate in front of the bank-download area. On first use it sets the master
// password (strength rules, then a confirmation); afterwards it opens the credentials store with the
// password typed. Failed attempts are counted in Documents/options.plist across restarts; the fifth
// in a row deletes the store, which must then be set up again. A correct password leads to the
// institution list. Main thread only.
#include <memory>
#include <string>

#include "Platform/ui/Button.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/ViewController.h"

class DCPasswordVC : public ui::ViewController {
public:
    static constexpr int kMaxAttempts = 5;

    DCPasswordVC();

    // The failed-attempt count shared by every instance: loaded from options.plist (0 when missing
    // or unreadable), saved back as a one-element array.
    static void initRetryAttempts();
    static void saveRetryAttempts();
    static int retryAttempts();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    void goButtonPressed();
    void infoButtonPressed();
    // Checks the strength rules in order; the first one broken puts its message into `message`.
    bool checkPassword(const std::string& password);
    void okButtonTapped() {}

    std::string savedPassword;  // the first entry while a new password is being confirmed

private:
    void showSettingMode();
    void openStore(const std::string& password);
    void attemptFailed();

    std::shared_ptr<ui::Label> topLabel_, secondLabel_, caption_, passwordFieldSubTitle_, message_;
    std::shared_ptr<ui::TextField> securePasswordField_;
    std::shared_ptr<ui::Button> goButton_, infoButton_;
    std::shared_ptr<ui::View> innerView_;
    std::shared_ptr<ui::ImageView> imageView_;
};
