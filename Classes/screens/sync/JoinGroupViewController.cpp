/*
 * Collects a group name, a password and a device name and passes them to
 * GroupMembership::joinGroup. Characters are filtered while the user types, and empty fields are
 * caught when Join is pressed. The other way out is createGroup, which shows the help alert and,
 * once that is answered, pushes the create screen. When the user comes back from there,
 * viewDidAppear checks for membership and closes this screen if the device now has a group.
 */
#include "Classes/screens/sync/JoinGroupViewController.h"

#include "Classes/ledger/sync/GroupMembership.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/screens/home/Guides.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/sync/GroupScreenLook.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/NavigationController.h"

JoinGroupViewController::JoinGroupViewController() : ViewController(ui::Layout::forDevice("JoinGroupViewController")) {
    outlet("groupNameCaption", groupNameCaption_);
    outlet("groupName", groupName_);
    outlet("passwordCaption", passwordCaption_);
    outlet("password", password_);
    outlet("deviceNameCaption", deviceNameCaption_);
    outlet("deviceName", deviceName_);
    outlet("joinGroupButton", joinGroupButton_);
    outlet("createGroupButton", createGroupButton_);
    outlet("statusMessage", statusMessage_);
    outlet("infoButton", infoButton_);
    action("joinGroup", [this](ui::View&) { joinGroup(); });
    action("createGroup", [this](ui::View&) { createGroup(); });
    action("showInfo", [this](ui::View&) { showInfo(); });
}

void JoinGroupViewController::viewDidLoad() {
    groupNameCaption_->setText(L("Group Name"));
    passwordCaption_->setText(L("Password"));
    deviceNameCaption_->setText(L("Name for this Device"));
    createGroupButton_->setTitle(L("Create Group"));
    joinGroupButton_->setTitle(L("Join Group"));
    // Passing this as the delegate is what brings edits and the Return key of the three fields to
    // the two textField methods below.
    GroupScreenLook::styleForm(*this, {groupNameCaption_, passwordCaption_, deviceNameCaption_},
                               {groupName_, password_, deviceName_}, *statusMessage_, this);
}

void JoinGroupViewController::viewDidAppear(bool) {
    // Set on each appearance because launchCreateGroup blanks the title before it pushes the
    // create screen.
    setTitle(L("Join Group"));
    if (!SyncServer::isInAGroup()) return;
    // popViewController removes whatever is on top, so the screen first makes sure that it is the
    // top one.
    if (auto* nav = navigationController(); nav && nav->topViewController().get() == this)
        nav->popViewController(false);
}

// Looks only at the text being inserted. A pasted "a/b" is refused as a whole in the name and
// password fields, a deletion inserts nothing and passes, and the device name takes any character.
bool JoinGroupViewController::textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange,
                                                              const std::string& replacement) {
    const bool guarded = &field == groupName_.get() || &field == password_.get();
    return !guarded || !GroupScreenLook::holdsBlockedCharacter(replacement);
}

bool JoinGroupViewController::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    return true;
}

// The fields are checked from top to bottom and the first empty one ends the attempt with its own
// message, so no request goes out until all three are filled.
void JoinGroupViewController::joinGroup() {
    const std::string name = groupName_->text(), pwd = password_->text(), device = deviceName_->text();
    if (name.empty()) return statusMessage_->setText(L("Group name required"));
    if (pwd.empty()) return statusMessage_->setText(L("Password required"));
    if (device.empty()) return statusMessage_->setText(L("Device name required"));
    const GroupMembership::Outcome outcome = GroupMembership::joinGroup(name, pwd, device);
    // Set before the outcome is tested, so a refusal leaves its reason on the label and the user
    // can correct the fields and try again.
    statusMessage_->setText(outcome.status);
    if (!outcome.success) return;
    // Popping may drop the last reference to this screen, so nothing after it uses a member. The
    // notice has no delegate and does not need the screen.
    if (auto* nav = navigationController()) nav->popViewController(true);
    GroupScreenLook::showNotice(
        L("Group join successful"),
        L("Now please transfer initial data from the primary device. This is a required step for "
          "correct operation."));
}

void JoinGroupViewController::createGroup() { showInfoLocal(true); }

void JoinGroupViewController::showInfo() { showInfoLocal(false); }

// Both buttons show the same text; thenCreate only decides whether closing the alert leads on to
// the create screen.
void JoinGroupViewController::showInfoLocal(bool thenCreate) {
    auto alert = ui::AlertView::make(
        L("Family Sync"),
        fnd::format(
            L("Family Sync lets the devices of your family exchange expense and income information and work within "
              "one budget. Once set up, the devices sync over the air.\n\nA quick start guide is at "
              "%@\n\n1. Pick the primary device, and create the group there.\n2. Join "
              "the group from the secondary devices.\n3. Transfer initial data from the primary device. This is a "
              "required step, even when all devices start from scratch.\n4. From then on the devices sync by "
              "themselves.\n\nSome operations are allowed only on certain devices.\n\nThe service is free for now, and "
              "may later cost a small yearly fee. You can leave it at any time and go on alone. Signing up means you "
              "accept its terms."),
            Guides::url(Guides::kFamilySyncGuide)),
        nullptr, std::nullopt, {L("OK")});
    if (thenCreate) {
        // The alert can outlast the screen, so its handler holds a weak reference and does nothing
        // once the screen is gone. The button index is ignored because "OK" is the only button.
        std::weak_ptr<ViewController> screen = weak_from_this();
        alert->setHandler([screen](ui::AlertView&, int) {
            if (auto self = std::dynamic_pointer_cast<JoinGroupViewController>(screen.lock()))
                self->launchCreateGroup();
        });
    }
    alert->show();
}

void JoinGroupViewController::launchCreateGroup() {
    auto* nav = navigationController();
    auto create = ScreenCatalogue::open("CreateGroupViewController");
    // Tested before the title is blanked, so a failed opening leaves this screen as it was.
    if (!nav || !create) return;
    setTitle("");
    if (ui::Device::isTablet()) create->setContentSizeForViewInPopover({320, 416});
    nav->pushViewController(create, true);
}
