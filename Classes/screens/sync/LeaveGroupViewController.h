#pragma once
// "Family Sync", for a device in a group: the group's name and the time of the last sync (and, once
// sync has been failing for a while, since when and why, above the group's rows), an immediate sync, the device list,
// the group password mailed to the address given at creation, the initial data sent from the primary or received on a
// secondary, and leaving the group (on the primary: deleting it). Requests go to the service on the main thread; one
// that fails says why and changes nothing. The primary's offers follow the device list the sync stores, and the
// screen closes once the device has left the group, whatever made it leave.
#include <memory>
#include <string>

#include "Platform/foundation/RunLoop.h"
#include "Platform/services/SmtpClient.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/ViewController.h"

class LeaveGroupViewController : public ui::ViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public ui::AlertViewDelegate {
public:
    enum Tag { kSendInitialData = 1, kReceiveInitialData = 2, kLeaveGroup = 3 };

    LeaveGroupViewController();
    ~LeaveGroupViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void leaveGroup();
    void syncNow();
    void timerFunc();
    void forgotButtonPressed();
    void messageSent(const std::string& address);
    void messageFailed(const svc::SmtpResult& result);
    void infoButtonPressed();
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

    int tableViewNumberOfRowsInSection(ui::TableView& t, int section) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override { return 40; }
    double tableViewHeightForHeaderInSection(ui::TableView& t, int section) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& t, int section) override;
    void tableViewDidSelectRow(ui::TableView& t, ui::IndexPath ip) override;

    bool isPrimary() const { return isPrimary_; }

private:
    void showLastSync();
    // The rows and the leave button as this device's place in the stored device list says.
    void showRole();
    // Reloads the top table's header lines, giving them the room their text needs: the top table
    // grows and what lies below it moves down, as far as the screen has room; beyond that the top
    // table scrolls.
    void showTroubleLines();
    void confirm(Tag tag, const std::string& title, const std::string& message);
    void openDeviceList();
    void leave();

    std::shared_ptr<ui::TableView> bgTable_, topTable_, bottomTable_;
    std::shared_ptr<ui::Button> leaveGroupButton_, syncNowButton_, infoButton_;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
    std::shared_ptr<ui::Label> lastSyncCaption_, lastSyncDate_, lastSyncTime_;
    bool isPrimary_ = false;
    double troubleRoom_ = 0;  // how far the top table has grown for the header lines
    fnd::TimerRef nsTimer_;
    std::shared_ptr<ui::AlertView> alert_;
};
