/*
 * Runs the screen of a device that belongs to a group: its role, its last sync, what is wrong with
 * syncing, and the actions open to it. showRole caches the role in isPrimary_, which then decides
 * the button's title, the usable row of the bottom table and the wording of the alerts.
 * Notifications from SyncStatus and DbSync refresh the parts they concern. Trouble texts are
 * recomputed on each use and drawn as the top table's header, with showTroubleLines making room
 * for them. Risky actions pass through confirm and come back by tag, while the timer and the mail
 * reply reach the screen through weak references.
 */
#include "Classes/screens/sync/LeaveGroupViewController.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/GroupMembership.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/ledger/sync/SyncStatus.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Classes/screens/sync/GroupScreenLook.h"
#include "Platform/foundation/DateFormatter.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/services/Reachability.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TextMeasure.h"

namespace {

// The date and the time of the last sync as the two labels show them; empty when none is stored.
std::pair<std::string, std::string> lastSyncTexts() {
    const std::string stored = SyncStatus::lastSync();
    fnd::DateFormatter parser("");
    // Must match the form SyncStatus stores; text that does not parse gives two empty strings,
    // which blank the labels. A stored time of 14:07:09 comes out as 02:07:09 with the afternoon
    // marker.
    parser.setPattern("yyyy-MM-dd HH:mm:ss");
    const auto date = parser.date(stored);
    if (!date) return {};
    fnd::DateFormatter dateText("");
    dateText.setStyle(fnd::DateFormatter::Style::Long);
    fnd::DateFormatter timeText("");
    timeText.setPattern("hh:mm:ss a");
    return {dateText.string(*date), timeText.string(*date)};
}

// The least height of a line that says why sync fails, above the group's rows, and its margins.
constexpr double kFailureHeight = 40;
constexpr double kTroubleInset = 20;
// What the layout leaves below the leave button.
constexpr double kBottomMargin = 6;

std::shared_ptr<ui::Label> memberRowLabel(ui::Rect frame) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

}  // namespace

LeaveGroupViewController::LeaveGroupViewController()
    : ViewController(ui::Layout::forDevice("LeaveGroupViewController")) {
    outlet("bgTable", bgTable_);
    outlet("topTable", topTable_);
    outlet("bottomTable", bottomTable_);
    outlet("leaveGroupButton", leaveGroupButton_);
    outlet("activityIndicator", activityIndicator_);
    outlet("lastSyncCaption", lastSyncCaption_);
    outlet("lastSyncDate", lastSyncDate_);
    outlet("lastSyncTime", lastSyncTime_);
    outlet("syncNowButton", syncNowButton_);
    outlet("infoButton", infoButton_);
    action("leaveGroup", [this](ui::View&) { leaveGroup(); });
    action("syncNow", [this](ui::View&) { syncNow(); });
    action("infoButtonPressed", [this](ui::View&) { infoButtonPressed(); });
}

// The notification closures and the alert's delegate point at this object without owning it, so
// they are detached here. The timer holds only a weak reference, but is stopped as well so that it
// does not fire for nothing.
LeaveGroupViewController::~LeaveGroupViewController() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    if (nsTimer_) nsTimer_->invalidate();
    if (alert_) alert_->setDelegate(nullptr);
}

void LeaveGroupViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    DbSync::updateDeviceList();
    lastSyncCaption_->setText(L("Last Sync"));
    showRole();
    lastSyncDate_->setTextColor(UIColor_myadditions::appTextColor2());
    showLastSync();
    if (const auto image = ImageCache::getImage("FamilySync.png")) {
        syncNowButton_->setImage(*image, ui::ControlState::Normal);
        syncNowButton_->setImage(*image, ui::ControlState::Highlighted);
    }
    for (const auto& table : {topTable_, bottomTable_}) table->setRowHeight(40);
    // A change of status can affect both the time and the trouble texts, so both are redone.
    fnd::NotificationCenter::defaultCenter().addObserver(this, SyncStatus::kChanged, [this] {
        showLastSync();
        showTroubleLines();
    });
    // Every sync moves the time, as on the home screen; after Sync Now the spinner's two seconds show it.
    fnd::NotificationCenter::defaultCenter().addObserver(this, SyncStatus::kSynced, [this] {
        if (!nsTimer_) showLastSync();
    });
    fnd::NotificationCenter::defaultCenter().addObserver(this, DbSync::kDeviceListChanged, [this] { showRole(); });
    GroupScreenLook::closeWhenTheGroupIsLeft(*this);
}

// The one place where isPrimary_ is set. It runs on loading, on each appearance and when the
// device list changes, because another device can take over as primary. The bottom table is
// reloaded since the colours of its rows depend on the role.
void LeaveGroupViewController::showRole() {
    isPrimary_ = SyncServer::amIPrimary();
    leaveGroupButton_->setTitle(isPrimary_ ? L("Delete Group") : L("Leave Group"));
    bottomTable_->reloadData();
}

void LeaveGroupViewController::viewWillAppear(bool) {
    setTitle(L("Family Sync"));
    showRole();
    showTroubleLines();
}

// The screen has its size by now (it was laid out at the layout's before).
void LeaveGroupViewController::viewDidAppear(bool) { showTroubleLines(); }

void LeaveGroupViewController::showLastSync() {
    const auto [date, time] = lastSyncTexts();
    // The labels are touched only when a text differs, so repeated notifications with the same
    // time change nothing.
    if (lastSyncDate_->text() != date || lastSyncTime_->text() != time) {
        lastSyncDate_->setText(date);
        lastSyncTime_->setText(time);
    }
}

// ---- Tables ----

namespace {

// What the top table's header tells: why sync has been failing, and received changes that could
// not be applied on this device; each a line of its own, as tall as its text needs.
struct TroubleLine {
    std::string text;
    double height = 0;
};

const ui::Font& troubleFont() {
    static const ui::Font font = ui::Font::system(13);
    return font;
}

// Gives at most three lines in a fixed order. A stop takes the place of a failure, so only one of
// the two is told; changes set aside and changes not applied follow, each if there are any.
std::vector<TroubleLine> troubleLines(double tableWidth) {
    std::vector<std::string> texts;
    if (const auto stop = SyncStatus::stopped())
        texts.push_back(SyncStatus::stoppedLine(*stop));
    else if (const auto failure = SyncStatus::shownFailure())
        texts.push_back(SyncStatus::failureLine(*failure));
    if (auto setAside = SyncStatus::setAsideLine()) texts.push_back(std::move(*setAside));
    if (auto unapplied = SyncStatus::unappliedLine()) texts.push_back(std::move(*unapplied));
    std::vector<TroubleLine> lines;
    for (std::string& text : texts) {
        // The inset comes off both sides, so a table 320 wide measures its text at 280. Counting
        // at least two rows gives short texts the same height as two-row ones.
        const int rows = std::max(2, ui::TextMeasure::lineCount(text, troubleFont(), tableWidth - 2 * kTroubleInset));
        // The extra 4 is the gap of 2 above and below each label in the header. With a line height
        // of 16, two rows make 36, which is raised to 40, and three rows make 52.
        const double height = rows * ui::TextMeasure::lineHeight(troubleFont()) + 4;
        lines.push_back({std::move(text), std::max(kFailureHeight, height)});
    }
    return lines;
}

double heightOf(const std::vector<TroubleLine>& lines) {
    double height = 0;
    for (const TroubleLine& line : lines) height += line.height;
    return height;
}

}  // namespace

// Moves the views under the top table by the change in room, not by the whole room, so it can be
// called any number of times without drift. When the trouble ends, wanted is 0, the shift is
// negative and everything returns to its place.
void LeaveGroupViewController::showTroubleLines() {
    // The first 40 points ask for no extra room. Lines of 40 and 52 add up to 92, so 52 more are
    // wanted; a single line of 40 wants none.
    const double wanted = std::max(0.0, heightOf(troubleLines(topTable_->frame().width)) - kFailureHeight);
    const ui::Rect lowest = leaveGroupButton_->frame();
    // The button already stands lower by troubleRoom_, so that is added back to get the space of
    // the unshifted layout. With a view 416 high and the button ending at 380, 30 are free; after
    // a shift of 30 it ends at 410, and 416 - 6 - 410 + 30 is 30 again.
    const double free = view()->frame().height - kBottomMargin - (lowest.y + lowest.height) + troubleRoom_;
    // The room never exceeds what is free, so the leave button stays on the screen even when the
    // lines want more. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp requires.
    const double room = std::clamp(wanted, 0.0, std::max(0.0, free));
    const double shift = room - troubleRoom_;
    troubleRoom_ = room;
    ui::Rect top = topTable_->frame();
    top.height += shift;
    topTable_->setFrame(top);
    for (const auto& below :
         std::initializer_list<std::shared_ptr<ui::View>>{bottomTable_, leaveGroupButton_, infoButton_}) {
        ui::Rect frame = below->frame();
        frame.y += shift;
        below->setFrame(frame);
    }
    // Needed even when the shift is 0, since the texts can change while their height stays the
    // same.
    topTable_->reloadData();
}

double LeaveGroupViewController::tableViewHeightForHeaderInSection(ui::TableView& t, int) {
    if (&t != topTable_.get()) return -1;
    // Worked out from the same width as in tableViewViewForHeaderInSection, so the height given
    // here fits the view built there. Both treat the bottom table and an empty list as having no
    // header.
    const auto lines = troubleLines(t.frame().width);
    return lines.empty() ? -1 : heightOf(lines);
}

std::shared_ptr<ui::View> LeaveGroupViewController::tableViewViewForHeaderInSection(ui::TableView& t, int) {
    const auto lines = troubleLines(t.frame().width);
    if (&t != topTable_.get() || lines.empty()) return nullptr;
    auto header = std::make_shared<ui::View>(ui::Rect{0, 0, t.frame().width, heightOf(lines)});
    double top = 0;
    for (const TroubleLine& line : lines) {
        // Lines of 40 and 52 give labels at y 2 with height 36 and at y 42 with height 48, in a
        // header 92 high.
        auto label = memberRowLabel({kTroubleInset, top + 2, t.frame().width - 2 * kTroubleInset, line.height - 4});
        label->setText(line.text);
        label->setFont(troubleFont());
        // The height was measured for wrapped text, so the label must not be held to a single row.
        label->setNumberOfLines(0);
        label->setTextColor(UIColor_myadditions::tangoScarletRedDark());
        header->addSubview(label);
        top += line.height;
    }
    return header;
}

// These counts go with the row numbers used in tableViewCellForRow and tableViewDidSelectRow; a
// new row has to be added in all three. A table other than these two gets no rows.
int LeaveGroupViewController::tableViewNumberOfRowsInSection(ui::TableView& t, int) {
    if (&t == topTable_.get()) return 3;
    if (&t == bottomTable_.get()) return 2;
    return 0;
}

ui::TableViewCellPtr LeaveGroupViewController::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "FamilySyncCell");
    auto left = memberRowLabel({20, 8, 200, 25});
    left->setTextColor(ui::Color::black());
    cell->contentView()->addSubview(left);
    if (&t == bottomTable_.get()) {
        const bool send = ip.row == 0;
        left->setText(send ? L("Send Initial Data") : L("Receive Initial Data"));
        // Grays the row that does not fit the role: on the primary, row 0 stays black and row 1
        // turns gray, and on a secondary it is the reverse. tableViewDidSelectRow ignores a tap on
        // the gray one.
        if (send != isPrimary_) left->setTextColor(ui::Color::lightGray());
        return cell;
    }
    // Only rows of the top table get this far, since the bottom table has returned above. Just the
    // Name row fills the right label.
    auto right = memberRowLabel({GroupScreenLook::byScreen(254, 215, 160), 8, 120, 25});
    right->setTextAlignment(ui::TextAlignment::Right);
    right->setTextColor(UIColor_myadditions::getColorScheme() == 1 ? UIColor_myadditions::tangoSkyBlueDark()
                                                                   : UIColor_myadditions::tangoScarletRedDark());
    cell->contentView()->addSubview(right);
    switch (ip.row) {
        case 0:
            left->setText(L("Name"));
            right->setText(SyncServer::getGroupName());
            cell->setSelectionStyle(ui::SelectionStyle::None);
            break;
        case 1:
            left->setText(L("Device Management"));
            cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
            break;
        default:
            left->setText(L("Email Group Password"));
            break;
    }
    return cell;
}

// In the top table, row 0 only shows the group name and does nothing. In the bottom table, the
// role lets through one row: sending on the primary, receiving on the others, each after a
// confirmation.
void LeaveGroupViewController::tableViewDidSelectRow(ui::TableView& t, ui::IndexPath ip) {
    t.deselectRow(ip, true);
    if (&t == topTable_.get()) {
        if (ip.row == 1) openDeviceList();
        if (ip.row == 2) forgotButtonPressed();
        return;
    }
    if (ip.row == 0 && isPrimary_)
        confirm(kSendInitialData, L("Send Initial Data?"),
                L("This will provide initial starting data for devices in your group. Would you like to continue?"));
    if (ip.row == 1 && !isPrimary_)
        confirm(kReceiveInitialData, L("Receive Initial Data from Primary Device?"),
                L("This will overwrite all existing Brivane data on your device. Would you like to continue?"));
}

void LeaveGroupViewController::openDeviceList() {
    auto* nav = navigationController();
    auto list = ScreenCatalogue::open("DeviceListViewController");
    // Without a navigation controller or a screen to show, the tap has no effect.
    if (!nav || !list) return;
    if (ui::Device::isTablet()) list->setContentSizeForViewInPopover({320, 416});
    nav->pushViewController(list, true);
}

// ---- Confirmations ----

void LeaveGroupViewController::confirm(Tag tag, const std::string& title, const std::string& message) {
    // Kept in alert_ so that the destructor can detach the delegate if the alert is still open.
    // The tag is what tells the answers apart later, so each question needs its own.
    alert_ = ui::AlertView::make(title, message, this, L("No"), {L("Yes")});
    alert_->setTag(tag);
    alert_->show();
}

// Both wordings share one tag, because leave() makes the same request for either role; only the
// consequences told to the user differ.
void LeaveGroupViewController::leaveGroup() {
    if (isPrimary_)
        confirm(kLeaveGroup, L("Delete Group?"),
                L("This will delete all devices and pending updates for the group. Would you like to continue?"));
    else
        confirm(kLeaveGroup, L("Leave Group?"),
                L("Your device will stop sending updates. Would you like to continue?"));
}

void LeaveGroupViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) {
    // "No" must be sorted out before the tag is looked at, as each case below starts its action at
    // once.
    if (index == alert.cancelButtonIndex()) return;
    switch (alert.tag()) {
        case kSendInitialData:
            SyncServer::sendState();
            break;
        case kReceiveInitialData:
            SyncServer::receiveState();
            break;
        case kLeaveGroup:
            leave();
            break;
        default:
            break;
    }
}

// Once the service agrees, the device leaves the group here, and that closes this screen.
void LeaveGroupViewController::leave() {
    // The navigation stack may hold the last other reference, and closing the screen during
    // leaveGroup would then destroy the object while its own method is running. This reference
    // keeps it until the method returns.
    const auto keepAlive = shared_from_this();
    const GroupMembership::Outcome outcome = GroupMembership::leaveGroup();
    // Success needs no step here: the observer set by closeWhenTheGroupIsLeft does the closing.
    if (!outcome.success)
        GroupScreenLook::showNotice(isPrimary_ ? L("Couldn't delete group") : L("Couldn't leave group"),
                                    outcome.status);
}

// ---- Sync now ----

void LeaveGroupViewController::syncNow() {
    activityIndicator_->startAnimating();
    // A second press within the two seconds drops the earlier timer, so the spinner runs for two
    // seconds from the latest press.
    if (nsTimer_) nsTimer_->invalidate();
    // The timer can fire after the screen has closed; the weak reference then yields nothing and
    // the call is skipped.
    std::weak_ptr<ViewController> screen = weak_from_this();
    nsTimer_ = fnd::RunLoop::main().scheduleTimer(2.0, false, [screen](fnd::Timer&) {
        if (auto self = std::dynamic_pointer_cast<LeaveGroupViewController>(screen.lock())) self->timerFunc();
    });
    // Comes after nsTimer_ is set, so if kSynced arrives during this call, its observer leaves the
    // time to timerFunc.
    DbSync::syncNow();
}

// Ends the spinner after its fixed two seconds, whether or not the sync is over.
void LeaveGroupViewController::timerFunc() {
    showLastSync();
    activityIndicator_->stopAnimating();
    // An empty nsTimer_ lets the kSynced observer update the time again; while it is set, that
    // observer does nothing.
    nsTimer_.reset();
}

// ---- The group password by mail ----

void LeaveGroupViewController::forgotButtonPressed() {
    // Checked first, so without a network nothing is read from the database and the spinner does
    // not start.
    if (!svc::Reachability::isReachable())
        return GroupScreenLook::showNotice(L("No network access at the moment"),
                                           L("Please try sending the password at a later time."));
    // The recipient is the address stored in SyncInfo; the user is not asked for one here.
    const std::string address =
        Utilities::getSingleValueFromSql("SELECT passwordEmail FROM SyncInfo;", "Couldn't get email password");
    const std::string password =
        Utilities::getSingleValueFromSql("SELECT password FROM SyncInfo;", "Couldn't get  password");
    svc::MailMessage mail;
    mail.to.push_back({address, ""});
    mail.subject = L("Brivane Family Sync password");
    mail.plainBody = fnd::format(L("Your Brivane Family Sync password is: %@").c_str(), password);
    activityIndicator_->startAnimating();
    std::weak_ptr<ViewController> screen = weak_from_this();
    // The reply comes after this method has returned, so the address is captured by value for the
    // notice. If the screen has gone by then, the result is dropped without a notice.
    svc::SmtpClient::sendAsync(std::move(mail), [screen, address](const svc::SmtpResult& result) {
        auto self = std::dynamic_pointer_cast<LeaveGroupViewController>(screen.lock());
        if (!self) return;
        if (result.sent)
            self->messageSent(address);
        else
            self->messageFailed(result);
    });
}

// Names the address, so the user can see which mailbox to look in.
void LeaveGroupViewController::messageSent(const std::string& address) {
    activityIndicator_->stopAnimating();
    GroupScreenLook::showNotice(L("Password Sent"),
                                fnd::format(L("Your group password has been sent to: %@").c_str(), address));
}

// Shows the same advice whatever the cause; the details in the result are not passed on to the
// user.
void LeaveGroupViewController::messageFailed(const svc::SmtpResult&) {
    activityIndicator_->stopAnimating();
    GroupScreenLook::showNotice(L("Could not mail password"), L("Please try again later"));
}

void LeaveGroupViewController::infoButtonPressed() {
    GroupScreenLook::showNotice(
        L("Help"),
        L("Send/Receive Initial Data:\nYou need to transfer initial data from the primary device to other devices "
          "in the group. This needs to be done at least once for correct working (even if you are starting new "
          "on all devices). Transfering data brings all devices to the same state, and provides a common "
          "starting point."));
}
