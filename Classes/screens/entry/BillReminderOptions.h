#pragma once
// Bill reminders. The "Bill Reminders" screen switches the local bill notifications and the app
// badge on and off and picks how many days ahead a bill counts as due soon and at what hour the
// reminders fire (Settings: showBillReminders, showBillBadge, billLookForward, billNotifyHour); every
// change rebuilds the reminders at once. doBillReminders rebuilds the badge and the notifications
// from the Bill table and those settings; the ledger's writes and daily work call it as well.
#include <memory>

#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/ui/Switch.h"
#include "Platform/ui/TableViewController.h"

class BillReminderOptions : public ui::TableViewController, public ChildViewControllerDelegate {
public:
    // Rebuilds the badge and the bill notifications from the Bill table and the reminder settings.
    static void doBillReminders();

    BillReminderOptions();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void alertSwitchAction();
    void badgeSwitchAction();
    // Asks for alert and badge permission when the app does not have it.
    void checkNotification();

    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override { return section == 0 ? 3 : 1; }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override;
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;

    const std::shared_ptr<ui::Switch>& alertSwitch() const { return alertSwitch_; }
    const std::shared_ptr<ui::Switch>& badgeSwitch() const { return badgeSwitch_; }

private:
    void switchChanged(const char* column, const ui::Switch& control);

    std::shared_ptr<ui::Switch> alertSwitch_, badgeSwitch_;
};
