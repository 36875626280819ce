/*
 * Runs the form that creates a sync group, from typing through the name check to the final
 * request. Leaving the name field queues a check on nameCheckQueue_, whose answer returns through
 * the main run loop to the availability label. The Create button runs validationFailure first and
 * calls GroupMembership only when that returns an empty string. While the device name is edited
 * the whole form is shifted up, with liftedBy_ recording by how much.
 */
#include "Classes/screens/sync/CreateGroupViewController.h"

#include "Classes/ledger/sync/GroupMembership.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Classes/screens/sync/GroupScreenLook.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/NavigationController.h"

namespace {

// Used for both lifting and lowering, so that liftedBy_ returns to exactly 0.
constexpr double kDeviceNameLift = 25;

}  // namespace

CreateGroupViewController::CreateGroupViewController()
    : ViewController(ui::Layout::forDevice("CreateGroupViewController")) {
    // The names here must match those in the layout, because viewDidLoad uses the members without
    // checking for null.
    outlet("groupNameCaption", groupNameCaption_);
    outlet("groupName", groupName_);
    outlet("availability", availability_);
    outlet("passwordCaption", passwordCaption_);
    outlet("password", password_);
    outlet("confirmPasswordCaption", confirmPasswordCaption_);
    outlet("confirmPassword", confirmPassword_);
    outlet("emailCaption", emailCaption_);
    outlet("email", email_);
    outlet("deviceNameCaption", deviceNameCaption_);
    outlet("deviceName", deviceName_);
    outlet("createGroupButton", createGroupButton_);
    outlet("statusMessage", statusMessage_);
    action("createGroup", [this](ui::View&) { createGroup(); });
}

CreateGroupViewController::~CreateGroupViewController() = default;

void CreateGroupViewController::viewDidLoad() {
    setTitle(L("Create Group"));
    groupNameCaption_->setText(L("Group Name"));
    passwordCaption_->setText(L("Password"));
    confirmPasswordCaption_->setText(L("Confirm Password"));
    emailCaption_->setText(L("Email for Password"));
    deviceNameCaption_->setText(L("Name for this Device"));
    createGroupButton_->setTitle(L("Create Group"));
    GroupScreenLook::styleForm(
        *this, {groupNameCaption_, passwordCaption_, confirmPasswordCaption_, emailCaption_, deviceNameCaption_},
        {groupName_, password_, confirmPassword_, email_, deviceName_}, *statusMessage_, this);
    availability_->setFont(ui::Font::system(9));
    email_->setKeyboardType(ui::KeyboardType::EmailAddress);
    email_->setAutocorrection(false);
}

// ---- Typing ----

bool CreateGroupViewController::textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange,
                                                                const std::string& replacement) {
    // Fields are told apart by address. Email and device name accept any character, and so do the
    // guarded fields when the replacement holds no blocked one.
    const bool guarded = &field == groupName_.get() || &field == password_.get() || &field == confirmPassword_.get();
    return !guarded || !GroupScreenLook::holdsBlockedCharacter(replacement);
}

bool CreateGroupViewController::textFieldShouldReturn(ui::TextField& field) {
    // Giving up focus ends editing, which for the group name leads to the availability check.
    field.resignFirstResponder();
    return true;
}

void CreateGroupViewController::textFieldDidBeginEditing(ui::TextField& field) {
    // The old verdict belongs to the previous name, so it goes as soon as editing starts.
    if (&field == groupName_.get()) availability_->setText("");
    // The test for 0 keeps a repeated begin from lifting the form twice.
    if (&field == deviceName_.get() && liftedBy_ == 0) setViewMovedUp(true, kDeviceNameLift);
}

void CreateGroupViewController::textFieldDidEndEditing(ui::TextField& field) {
    if (&field == deviceName_.get() && liftedBy_ > 0) setViewMovedUp(false, kDeviceNameLift);
    if (&field != groupName_.get()) return;
    const std::string name = groupName_->text();
    // Slash is tested first, so "a/b?" reports only the slash. Either character ends the method
    // here, and no check is queued.
    if (name.find('/') != std::string::npos) return availability_->setText(L("/ not allowed"));
    if (name.find('?') != std::string::npos) return availability_->setText(L("? not allowed"));
    availability_->setText(L("Checking.."));
    availability_->setTextColor(ui::Color::gray());
    // The job owns a copy of the name and only a weak reference to the screen, so a waiting check
    // neither reads the text field from the queue nor keeps the screen alive.
    nameCheckQueue_.add([screen = weak_from_this(), name] { checkAvailability(screen, name); });
}

// The container places the screen's view itself, so the form moves inside it.
void CreateGroupViewController::setViewMovedUp(bool movedUp, double amount) {
    // Moving up by 25 makes shift -25: a subview at y 100 goes to 75 and liftedBy_ becomes 25.
    // Moving down adds 25 to y and brings liftedBy_ back to 0.
    const double shift = movedUp ? -amount : amount;
    for (const auto& subview : view()->subviews()) {
        ui::Rect frame = subview->frame();
        frame.y += shift;
        subview->setFrame(frame);
    }
    liftedBy_ -= shift;
}

// ---- The name check ----

void CreateGroupViewController::checkAvailability(const std::weak_ptr<ui::ViewController>& screen,
                                                  const std::string& groupName) {
    // The screen may have gone while the job waited in the queue; then no request is made.
    if (screen.expired()) return;
    const std::optional<bool> available = GroupMembership::checkAvailability(groupName);
    if (!available) return;  // no answer: "Checking.." stays
    // Labels are changed on the main thread only, and the screen is locked again there because it
    // may disappear between the post and its run.
    fnd::RunLoop::main().post([screen, free = *available] {
        auto self = std::dynamic_pointer_cast<CreateGroupViewController>(screen.lock());
        if (!self) return;
        if (free)
            self->setAsAvailable();
        else
            self->setAsUnavailable();
    });
}

void CreateGroupViewController::setAsAvailable() {
    availability_->setText(L("Available"));
    availability_->setTextColor(UIColor_myadditions::appSectionHeaderTextColor());
}

void CreateGroupViewController::setAsUnavailable() {
    availability_->setText(L("Not available"));
    availability_->setTextColor(ui::Color::redColor());
}

// ---- Creating ----

std::string CreateGroupViewController::validationFailure() const {
    // The first failing test decides the message, and an empty string means that all passed. With
    // name "Home" and "a&b" in both password fields, the earlier tests pass and the '&' message is
    // returned.
    const std::string& name = groupName_->text();
    const std::string& pwd = password_->text();
    if (name.empty()) return L("Group name required");
    if (name.find('/') != std::string::npos) return L("'/' not allowed in Group name");
    if (pwd.empty()) return L("Password required");
    if (confirmPassword_->text().empty()) return L("Confirm password required");
    if (confirmPassword_->text() != pwd) return L("Confirm password does not match");
    if (pwd.find('&') != std::string::npos) return L("'&' not allowed in password");
    if (email_->text().empty()) return L("Email address required");
    if (deviceName_->text().empty()) return L("Device name required");
    return {};
}

void CreateGroupViewController::createGroup() {
    if (const std::string failure = validationFailure(); !failure.empty()) return statusMessage_->setText(failure);
    const GroupMembership::Outcome outcome =
        GroupMembership::createGroup(groupName_->text(), password_->text(), email_->text(), deviceName_->text());
    // The screen stays open with its entries, so the user can correct them and try again.
    if (!outcome.success) return statusMessage_->setText(outcome.status);
    statusMessage_->setText("");
    // The steps after the pop use no member of this screen, so they do not depend on it still
    // existing.
    if (auto* nav = navigationController()) nav->popViewController(true);
    GroupScreenLook::showNotice(
        L("Group created successfully"),
        L("This device is the primary device for the group. Now you can have other devices join the "
          "group."));
}
