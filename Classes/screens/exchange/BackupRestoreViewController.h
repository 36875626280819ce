#pragma once
// "Backup/Restore" over Wi-Fi: offers the backup container and archives of the receipt photos for
// download through the Wi-Fi transfer server, and restores a container uploaded from a browser once
// the person has confirmed it on the device. The server runs only while this screen needs it.
#include <cstdint>
#include <memory>
#include <string>

#include "Classes/ledger/exchange/RestoreOutcome.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ViewController.h"

class BackupRestoreViewController : public ui::ViewController, public ui::AlertViewDelegate {
public:
    // Photo bytes (uncompressed) one receipt archive is filled up to.
    static constexpr std::uint64_t kReceiptArchiveBytes = 52428800;

    BackupRestoreViewController();
    ~BackupRestoreViewController() override;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;

    void backupAppData();
    void backupReceiptImages();
    void restoreAppData();
    // "NewFileUploaded" while a restore waits.
    void backupFileUploaded();

    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

    // The message a restore stopped by this problem shows, naming where a ledger the app could not
    // open was kept before it stopped.
    static std::string restoreFailedMessage(const RestoreOutcome& outcome);

private:
    void showAddressLine(const std::string& format);
    void awaitUpload();
    void stopAwaitingUpload();
    void applyRestore();
    void restoreFailed(const RestoreOutcome& outcome);
    static std::string stagingFolder();

    std::shared_ptr<ui::Button> backupButton;
    std::shared_ptr<ui::Button> restoreButton;
    std::shared_ptr<ui::Label> backupRestoreMessage0;
    std::shared_ptr<ui::Label> backupRestoreMessage;
    std::shared_ptr<ui::AlertView> confirmation_;
};
