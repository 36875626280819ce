/*
 * Shows and stores the bill reminder settings. The switches read their columns once, when the
 * screen loads, while the two choice rows read theirs whenever they are drawn. A switch writes its
 * column at once; a choice row pushes a SelectViewController, whose answer comes back through
 * childControllerDone. Both paths write first and rebuild the reminders afterwards, as the rebuild
 * works from the stored values.
 */
#include "Classes/screens/entry/BillReminderOptions.h"

#include "Classes/ledger/core/BillReminderSchedule.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/app/iBrivaneAppDelegate.h"
#include "Classes/screens/entry/SelectViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TableViewCell.h"

namespace {

constexpr const char* kRemindBefore = "RemindBefore";
constexpr const char* kRemindAt = "RemindAt";

// Anything but Y in the column reads as off.
bool settingIsOn(const char* sql) {
    return Utilities::getSingleValueFromSql(sql, "Couldn't get reminder setting") == "Y";
}

// Entry `sql` answers of `options`, or "" for an index outside them.
std::string optionAt(const std::vector<std::string>& options, const char* sql) {
    // The setting holds a position in the list, not the days or the hour itself: with three
    // options, 2 gives the last one and 3 gives an empty text.
    const int index = fnd::intFromText(Utilities::getSingleValueFromSql(sql, "Couldn't get reminder setting"));
    return index >= 0 && index < static_cast<int>(options.size()) ? options[static_cast<std::size_t>(index)] : "";
}

}  // namespace

void BillReminderOptions::doBillReminders() { BillReminderSchedule::rebuild(); }

BillReminderOptions::BillReminderOptions() : TableViewController(ui::TableViewStyle::Grouped) {}

void BillReminderOptions::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(L("Bill Reminders"));
    // The switches belong to the screen rather than to a cell, so their state outlasts the reuse
    // of cells. Each is set before its target is attached, so filling it in cannot write the
    // setting back.
    alertSwitch_ = std::make_shared<ui::Switch>();
    alertSwitch_->setOutletName("alertSwitch");
    alertSwitch_->setOn(settingIsOn("SELECT showBillReminders FROM Settings;"));
    alertSwitch_->addTarget([this](ui::View&) { alertSwitchAction(); }, ui::ControlEvent::ValueChanged);
    badgeSwitch_ = std::make_shared<ui::Switch>();
    badgeSwitch_->setOutletName("badgeSwitch");
    badgeSwitch_->setOn(settingIsOn("SELECT showBillBadge FROM Settings;"));
    badgeSwitch_->addTarget([this](ui::View&) { badgeSwitchAction(); }, ui::ControlEvent::ValueChanged);
    Theme::customizeTableView(*this);
}

void BillReminderOptions::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    // Opening a choice list blanks the title, so it is put back on each return.
    setTitle(L("Bill Reminders"));
    navigationItem().setTitle(L("Bill Reminders"));
}

ui::TableViewCellPtr BillReminderOptions::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = t.dequeueReusableCell("BillOptionsCell");
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Value1, "BillOptionsCell");
    // The four rows share one reuse identifier, so a cell may come back with another row's switch,
    // arrow or detail text; these are cleared before the row is filled.
    cell->setSelectionStyle(ui::SelectionStyle::None);
    cell->setAccessoryView(nullptr);
    cell->setAccessoryType(ui::AccessoryType::None);
    cell->detailTextLabel()->setText("");
    if (ip.section == 1) {
        cell->textLabel()->setText(L("Show Badge"));
        cell->setAccessoryView(badgeSwitch_);
    } else if (ip.row == 0) {
        cell->textLabel()->setText(L("Show Alerts"));
        cell->setAccessoryView(alertSwitch_);
    } else if (ip.row == 1) {
        cell->textLabel()->setText(L("Remind Before"));
        cell->detailTextLabel()->setText(
            optionAt(Utilities::getBillReminderBefore(), "select billLookForward from Settings;"));
        cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    } else {
        cell->textLabel()->setText(L("Remind At"));
        cell->detailTextLabel()->setText(
            optionAt(Utilities::getBillReminderAt(), "select billNotifyHour from Settings;"));
        cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    }
    return cell;
}

void BillReminderOptions::switchChanged(const char* column, const ui::Switch& control) {
    // The column is a name and goes in as a raw fragment, so it must be a fixed word from the
    // code; Y or N goes in as a value.
    Utilities::runSql(fnd::sql("UPDATE Settings SET %@ = %@;", fnd::SqlFragment(column), control.isOn() ? "Y" : "N"),
                      "Couldn't update reminder setting");
    // Permission matters only for something switched on, so switching off does not ask for it.
    if (control.isOn()) checkNotification();
    doBillReminders();
}

void BillReminderOptions::alertSwitchAction() { switchChanged("showBillReminders", *alertSwitch_); }

void BillReminderOptions::badgeSwitchAction() { switchChanged("showBillBadge", *badgeSwitch_); }

void BillReminderOptions::checkNotification() {
    if (!ui::Application::shared().allowsUserNotifications()) iBrivaneAppDelegate::registerForRemoteNotification();
}

void BillReminderOptions::tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) {
    // Only the two choice rows open a list: the alert row and the badge section carry switches,
    // and without a navigation controller there is nowhere to push.
    if (ip.section != 0 || ip.row == 0 || !navigationController()) return;
    const bool before = ip.row == 1;
    auto select = ScreenCatalogue::open<SelectViewController>("SelectViewController");
    if (!select) return;
    select->titleString = before ? L("Remind Before") : L("Remind At");
    select->items = before ? Utilities::getBillReminderBefore() : Utilities::getBillReminderAt();
    select->delegate = this;
    // The context comes back as extraParam and tells childControllerDone which column the chosen
    // row belongs to.
    select->delegateContext = before ? kRemindBefore : kRemindAt;
    if (ui::Device::isTablet()) select->setContentSizeForViewInPopover({320, 416});
    navigationItem().setTitle("");
    navigationController()->pushViewController(select, true);
}

void BillReminderOptions::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                              const fnd::Value& extraParam2, const fnd::Value&) {
    // An answer without a number stores nothing, but the table and the reminders are still
    // refreshed.
    if (extraParam2.isNumber()) {
        const int row = static_cast<int>(extraParam2.asInt());
        if (extraParam.asString() == kRemindBefore)
            Utilities::runSql(fnd::sql("Update Settings SET billLookForward = %d;", row),
                              "Couldn't update billLookForward");
        else if (extraParam.asString() == kRemindAt)
            Utilities::runSql(fnd::sql("Update Settings SET billNotifyHour = %d;", row),
                              "Couldn't update billNotifyHour");
    }
    // Comes after the update, because drawing the choice rows reads the settings again.
    tableView()->reloadData();
    doBillReminders();
    // Pops only while another screen is on top; otherwise the pop would take this screen away.
    if (auto* nav = navigationController(); nav && nav->topViewController().get() != this) nav->popViewController(true);
}
