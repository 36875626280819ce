/*
 * Fills a form from the stored lock settings, keeps its text fields enabled only while the switch
 * is on, and writes the form back in two separate ways. Save checks the fields, stores them
 * through BVAppSettings and leaves the screen, whereas a tap on the delay control goes straight
 * into the Settings table. A delay chosen before leaving without Save is therefore kept, while
 * edits to the switch, password and address are dropped. The outlets must be connected before
 * viewDidLoad, which uses them all.
 */
#include "Classes/screens/home/PasswordViewController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/NavigationController.h"

namespace {

// The position in this list is the segment's index, so its order and count must match the delay
// control: segment 2 stands for "30". The values are text because the setting is compared and
// written as text.
constexpr const char* kGracePeriods[] = {"0", "15", "30", "60", "120"};

// Compares the text exactly, so "60" gives segment 3, while an empty or unlisted value such as
// "45" falls back to segment 0.
int segmentOfGracePeriod(const std::string& seconds) {
    for (int i = 0; i < 5; ++i)
        if (seconds == kGracePeriods[i]) return i;
    return 0;
}

}  // namespace

PasswordViewController::PasswordViewController() : ViewController("PasswordView") {
    outlet("onOff", onOff_);
    outlet("password", password_);
    outlet("confirmPassword", confirmPassword_);
    outlet("passwordEmail", passwordEmail_);
    outlet("statusOut", statusOut_);
    outlet("delayControl", delayControl_);
    outlet("pwdLockCaption", pwdLockCaption_);
    outlet("pwdCaption", pwdCaption_);
    outlet("confirmCaption", confirmCaption_);
    outlet("emailCaption", emailCaption_);
    outlet("delayCaption", delayCaption_);
    outlet("secondsCaption", secondsCaption_);
    action("onOffSwitchAction", [this](ui::View&) { onOffSwitchAction(); });
    action("segmentedContolTapped", [this](ui::View&) { segmentedContolTapped(); });
    setTitle(L("Password Lock"));
}

void PasswordViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(L("Password Lock"));
    onOff_->setOn(BVAppSettings::getPasswordOnOff());
    if (const std::string stored = BVAppSettings::getPassword(); !stored.empty()) {
        password_->setText(stored);
        confirmPassword_->setText(stored);
    }
    if (const std::string email = BVAppSettings::getPasswordEmail(); !email.empty()) passwordEmail_->setText(email);
    // Has to follow setOn above, since the fields take their enabled state from the switch.
    enableFields(onOff_->isOn());
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        L("Save"), ui::BarButtonItemStyle::Done, [this](ui::BarButtonItem&) { savePasswordSettings(); }));

    const ui::Font font = ui::Font::named(AppPalette::systemFontNameRegular(), 14);
    for (auto* field : {password_.get(), confirmPassword_.get(), passwordEmail_.get()}) {
        field->setDelegate(this);
        field->setFont(font);
    }
    password_->setSecureTextEntry(true);
    confirmPassword_->setSecureTextEntry(true);
    passwordEmail_->setKeyboardType(ui::KeyboardType::EmailAddress);
    passwordEmail_->setAutocorrection(false);

    // The status label shares the captions' look but has no text of its own: its null entry skips
    // setText and leaves the label for savePasswordSettings to fill.
    const std::pair<ui::Label*, const char*> captions[] = {{pwdLockCaption_.get(), "Password Lock"},
                                                           {pwdCaption_.get(), "Password"},
                                                           {confirmCaption_.get(), "Confirm Password"},
                                                           {emailCaption_.get(), "Email for Password Retrieval"},
                                                           {delayCaption_.get(), "Password Check Delay"},
                                                           {secondsCaption_.get(), "seconds"},
                                                           {statusOut_.get(), nullptr}};
    for (const auto& [label, text] : captions) {
        if (text) label->setText(L(text));
        label->setFont(font);
        label->setTextColor(UIColor_myadditions::bwTextColor());
        label->setShadowColor(UIColor_myadditions::shadowColor());
        label->setShadowOffset({0, 1});
    }
    delayControl_->setSelectedSegmentIndex(segmentOfGracePeriod(
        Utilities::getSingleValueFromSql("SELECT future1 FROM Settings;", "Couldn't get future1")));
    Theme::customizePopupView(*this);
}

void PasswordViewController::enableFields(bool on) {
    password_->setEnabled(on);
    confirmPassword_->setEnabled(on);
    passwordEmail_->setEnabled(on);
}

void PasswordViewController::onOffSwitchAction() { enableFields(onOff_->isOn()); }

void PasswordViewController::segmentedContolTapped() {
    const int segment = delayControl_->selectedSegmentIndex();
    // No selection, or an index past the list, is ignored, which keeps the array access below
    // within 0 to 4.
    if (segment < 0 || segment >= 5) return;
    Utilities::runSql(fnd::sql("UPDATE Settings SET future1 = %@;", std::string(kGracePeriods[segment])),
                      "Couldn't update password delay");
}

bool PasswordViewController::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    return true;
}

// The empty checks come before the comparison, so a password with a blank confirmation is reported
// as missing its confirmation rather than as a mismatch.
std::string PasswordViewController::validationMessage() const {
    if (password_->text().empty()) return L("Password required");
    if (confirmPassword_->text().empty()) return L("Confirm password required");
    if (passwordEmail_->text().empty()) return L("Email address required");
    if (password_->text() != confirmPassword_->text()) return L("Confirm password does not match");
    return {};
}

// With the switch on, a failed check shows its message and returns before anything is stored. With
// it off, the fields are neither checked nor written, so the stored password and address stay as
// they were and can refill the form next time.
void PasswordViewController::savePasswordSettings() {
    if (onOff_->isOn()) {
        if (const std::string problem = validationMessage(); !problem.empty()) {
            statusOut_->setText(problem);
            return;
        }
        BVAppSettings::setPassword(password_->text());
        BVAppSettings::setPasswordEmail(passwordEmail_->text());
    }
    BVAppSettings::setPasswordOnOff(onOff_->isOn());
    if (auto* nav = navigationController()) nav->popViewController(true);
}
