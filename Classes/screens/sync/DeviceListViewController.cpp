/*
 * Keeps the rows of the device table in step with the DeviceInfo table and turns taps into group
 * requests. refreshDeviceList has GroupMembership fetch the list, then setUpItems reads DeviceInfo
 * into two parallel vectors and two row numbers; the table callbacks work from those alone. A tap
 * or the button only opens an alert, and its tag tells alertViewClickedButtonAtIndex which request
 * to send. After a successful request the list is fetched and drawn again, while a
 * kDeviceListChanged notification rereads only what is stored.
 */
#include "Classes/screens/sync/DeviceListViewController.h"

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/GroupMembership.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/screens/look/PaletteColors.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/sync/GroupScreenLook.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/Layout.h"

namespace {

constexpr const char* kDevicesQuery = "SELECT deviceName, isPrimary, deviceId FROM DeviceInfo WHERE isActive = 'Y';";

}  // namespace

DeviceListViewController::DeviceListViewController()
    : ViewController(ui::Layout::forDevice("DeviceListViewController")) {
    outlet("topTable", topTable_);
    outlet("changePrimaryButton", changePrimaryButton_);
    action("changePrimary", [this](ui::View&) { changePrimary(); });
    // Only an initial capacity; the vector grows when a group has more devices.
    items_.reserve(2);
}

// The observers capture a plain this and the alert calls back through its delegate, so both ties
// are cut before the members go. removeObserver(this) also ends the observer that
// closeWhenTheGroupIsLeft registered under this screen.
DeviceListViewController::~DeviceListViewController() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    if (alert_) alert_->setDelegate(nullptr);
}

void DeviceListViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(L("Device List"));
    changePrimaryButton_->setTitle(L("Make this device Primary"));
    topTable_->setRowHeight(40);
    // refreshDeviceList returns early without a usable reply, so the list must already be empty
    // and no row marked; the table then simply has no rows.
    freeOldItems();
    primaryRow_ = myRow_ = -1;
    refreshDeviceList();
    fnd::NotificationCenter::defaultCenter().addObserver(this, DbSync::kDeviceListChanged,
                                                         [this] { showStoredList(); });
    GroupScreenLook::closeWhenTheGroupIsLeft(*this);
}

void DeviceListViewController::refreshDeviceList() {
    if (!GroupMembership::refreshDeviceList()) return;
    setUpItems();
}

void DeviceListViewController::freeOldItems() {
    items_.clear();
    deviceIds_.clear();
}

// Rebuilds everything from DeviceInfo, without asking the service. It does not redraw, so reload
// and showStoredList call reloadData after it.
void DeviceListViewController::setUpItems() {
    freeOldItems();
    primaryRow_ = myRow_ = -1;
    const std::string me = DbSync::getDeviceID();
    fnd::SqlStatement rows(Utilities::theDateBase(), kDevicesQuery);
    while (rows.step()) {
        // The size before the push is the index this device will get, which keeps the names,
        // identifiers and row numbers aligned. With the rows Phone (N), Tablet (Y) and Spare (N),
        // read on Spare, primaryRow_ becomes 1 and myRow_ 2.
        const int row = static_cast<int>(items_.size());
        // A test for a leading "Y": "Y" and "Yes" match, while "N", "y" and an empty column do
        // not. If several rows match, the last one wins.
        if (rows.columnText(1).rfind("Y", 0) == 0) primaryRow_ = row;
        if (rows.columnText(2) == me) myRow_ = row;
        items_.push_back(rows.columnText(0));
        deviceIds_.push_back(rows.columnText(2));
    }
    // A failed query is only logged; rows read before the failure stay in the list.
    if (rows.failed() || !rows.ok())
        fnd::logf("Error in select statement %@ [%@].\n", std::string(kDevicesQuery), rows.errorText());
    // The primary itself has nothing to change. The answer comes from SyncServer, not from
    // primaryRow_.
    changePrimaryButton_->setEnabled(!SyncServer::amIPrimary());
}

void DeviceListViewController::reload() {
    refreshDeviceList();
    topTable_->reloadData();
}

void DeviceListViewController::showStoredList() {
    setUpItems();
    topTable_->reloadData();
}

// Builds a fresh cell on each call. On a device at row 2 with the primary at row 1, row 1 reads
// "Primary" in gray, row 2 is gray with an empty right label, and row 0 is black with "Delete".
// The gray rows are the ones tableViewDidSelectRow refuses.
ui::TableViewCellPtr DeviceListViewController::tableViewCellForRow(ui::TableView&, ui::IndexPath ip) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "DeviceCell");
    cell->setSelectionStyle(ui::SelectionStyle::None);
    auto name = std::make_shared<ui::Label>(ui::Rect{20, 8, 180, 25}, items_[static_cast<std::size_t>(ip.row)]);
    name->setFont(ui::Font::boldSystem(16));
    auto right = std::make_shared<ui::Label>(ui::Rect{GroupScreenLook::byScreen(334, 295, 240), 8, 80, 25});
    right->setFont(ui::Font::system(16));
    for (const auto& label : {name, right}) {
        label->setBackgroundColor(ui::Color::clear());
        cell->contentView()->addSubview(label);
    }
    if (ip.row == primaryRow_) right->setText(L("Primary"));
    if (ip.row == primaryRow_ || ip.row == myRow_) {
        name->setTextColor(ui::Color::gray());
        right->setTextColor(ui::Color::gray());
    } else {
        name->setTextColor(ui::Color::black());
        right->setText(L("Delete"));
        right->setTextColor(paletteColors[0]);
    }
    return cell;
}

void DeviceListViewController::tableViewDidSelectRow(ui::TableView& t, ui::IndexPath ip) {
    t.deselectRow(ip);
    // The primary and this device cannot be removed from here, and a row past the end of the list
    // is ignored before the vectors are indexed.
    if (ip.row == primaryRow_ || ip.row == myRow_ || ip.row >= static_cast<int>(items_.size())) return;
    // The identifier is kept rather than the row, because a kDeviceListChanged notification can
    // rebuild the list while the alert is open and give the row to another device.
    removeDeviceId_ = deviceIds_[static_cast<std::size_t>(ip.row)];
    const std::string& name = items_[static_cast<std::size_t>(ip.row)];
    alert_ = ui::AlertView::make(
        fnd::format("%@ %@?", L("Remove device"), name),
        fnd::format(L("This will remove the device named %@ from the group.\n\nWould you like to continue?"), name),
        this, L("No"), {L("Yes")});
    alert_->setTag(kRemoveDevice);
    alert_->show();
}

void DeviceListViewController::changePrimary() {
    alert_ = ui::AlertView::make(
        L("Make current device Primary?"),
        L("This will make the current device the new primary.\n\nThe old primary device will be removed from the "
          "group to prevent data consistency issues. You can add it as a secondary from that device, if "
          "needed.\n\nWould you like to continue?"),
        this, L("No"), {L("Yes")});
    alert_->setTag(kMakePrimary);
    alert_->show();
}

// Serves both alerts. "No" ends it at once; a failed request shows the status it returned and
// leaves the rows alone, and a successful one ends in reload.
void DeviceListViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) {
    if (index == alert.cancelButtonIndex()) return;
    if (alert.tag() == kRemoveDevice) {
        if (removeDeviceId_.empty()) return;
        const auto outcome = GroupMembership::removeDevice(removeDeviceId_);
        if (!outcome.success) return GroupScreenLook::showNotice(L("Couldn't remove device"), outcome.status);
        return reload();
    }
    if (alert.tag() == kMakePrimary) {
        const auto outcome = GroupMembership::changePrimary();
        if (!outcome.success) return GroupScreenLook::showNotice(L("Couldn't change primary device"), outcome.status);
        GroupScreenLook::showNotice(
            L("Primary device changed!"),
            L("This device is the new primary device.\n\nThe old primary has been removed from the group. If you "
              "do not add the old primary back into the group, please delete and re-create any recurring entries "
              "created on the old primary, as recurring entries are device-specific."));
        reload();
    }
}
