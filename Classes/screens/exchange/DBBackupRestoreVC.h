#pragma once
// "Dropbox": links the app to the person's cloud storage, keeps the backup schedule (weekly, daily
// or monthly, with the day of the next backup, in Documents/DropboxConfig.plist) and restores a
// chosen backup. The backups themselves are taken by takeBackupIfNeeded, which the daily tasks call:
// a backup container without receipt photos, one file a day, "/<device id>/data/<yyyy-mm-dd>.bv".
// Main thread only; the client's answers arrive on the main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/screens/entry/ChildScreenHost.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/Value.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/TableViewController.h"

namespace svc {
struct CloudEntry;
}

class DBBackupRestoreVC : public ui::TableViewController,
                          public ChildViewControllerDelegate,
                          public ui::AlertViewDelegate {
public:
    static constexpr const char* kConfigFile = "DropboxConfig.plist";

    DBBackupRestoreVC();

    // Takes the backup when a client is signed in and the schedule has no next backup day after
    // today; otherwise nothing. The argument is not used (callers pass nullptr or the firing timer).
    // A successful upload moves the next day on from today by the frequency's step; a failed one
    // leaves the schedule, so the next call tries again.
    static void takeBackupIfNeeded(fnd::Timer* timer);
    // The schedule: reset to weekly with no next day, then read from the file when it exists.
    static void loadConfigFile();
    static void writeConfigFile();
    static int backupFrequency();
    static void setBackupFrequency(int index);
    static const std::optional<std::string>& nextBackupDate();
    static void setNextBackupDate(std::optional<std::string> date);
    static ui::ViewController* topMostController();
    // "/<device id>/data"
    static std::string backupFolder();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override { return section == 0 ? 3 : 1; }
    std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView&, int section) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override;

    void restoreButtonTapped();
    void alertViewClickedButtonAtIndex(ui::AlertView&, int index) override;
    void processEntries(const std::vector<svc::CloudEntry>& entries);
    void completeRetore(const fnd::Data& container);
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;

    const std::vector<std::string>& fileList() const { return fileList_; }
    int selectedFileIndex() const { return selectedFileIndex_; }
    const std::shared_ptr<ui::Button>& restoreButton() const { return restoreButton_; }

private:
    void toggleLink();
    void openFrequencyPicker();
    void openDatePicker();
    void listBackups();
    void listPage(const std::optional<std::string>& cursor, std::vector<svc::CloudEntry> collected);
    void downloadChosenBackup();
    void showFailure(const std::string& message);

    std::vector<std::string> fileListNames_;
    std::vector<std::string> fileList_;
    int selectedFileIndex_ = -1;
    std::shared_ptr<ui::Button> restoreButton_;
    ChildScreenHost children_{*this};
    // Answers of the client arriving after the screen has gone are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
