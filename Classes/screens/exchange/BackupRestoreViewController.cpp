/*
 * Exchanges backups with a computer through files in the web root that the app's HTTP server
 * offers. Each action stops the server, prepares the web root and starts the server again, with
 * posting enabled only for a restore. An upload is announced by a notification, unpacked into a
 * staging folder and held there until the person answers on the device; only a confirmed restore
 * touches the ledger. While the question is open, confirmation_ is set, the observer is removed
 * and further uploads are refused. Declining or a failure returns the screen to waiting.
 */
#include "Classes/screens/exchange/BackupRestoreViewController.h"

#include <filesystem>

#include "Classes/ledger/core/UnopenedLedgerText.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/ledger/exchange/BackupFile.h"
#include "Classes/ledger/exchange/LedgerRestore.h"
#include "Classes/ledger/exchange/MyHTTPConnection.h"
#include "Classes/ledger/exchange/ZipWriter.h"
#include "Classes/screens/app/Suicide.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"

using Problem = RestoreOutcome::Problem;

namespace {

constexpr const char* kReceiptsArchive = "Receipts.zip";

std::string inWebRoot(const std::string& name) { return fnd::Files::join(Utilities::getWWWRoot(), name); }

void closeArchive(ZipWriter& zip) {
    if (!zip.close()) fnd::Log::write("Close failed");
}

}  // namespace

BackupRestoreViewController::BackupRestoreViewController()
    : ViewController(ui::Layout::forDevice("BackupRestoreView")) {
    outlet("backupButton", backupButton);
    outlet("restoreButton", restoreButton);
    outlet("backupRestoreMessage0", backupRestoreMessage0);
    outlet("backupRestoreMessage", backupRestoreMessage);
    action("backupAppData", [this](ui::View&) { backupAppData(); });
    action("backupReceiptImages", [this](ui::View&) { backupReceiptImages(); });
    action("restoreAppData", [this](ui::View&) { restoreAppData(); });
}

BackupRestoreViewController::~BackupRestoreViewController() {
    // The observer captures this and the alert keeps it as delegate, so both ties are cut before
    // the object goes; a later callback would reach a destroyed screen.
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    if (confirmation_) confirmation_->setDelegate(nullptr);
}

void BackupRestoreViewController::viewDidLoad() {
    backupRestoreMessage0->setText(
        L("To do backup and restore, you need WiFi connectivity to your device from another computer. Please make "
          "sure that your device and the computer are connected to the same WiFi access point."));
    backupRestoreMessage0->setFont(ui::Font::system(12));
    backupRestoreMessage->setText(
        L("Warning: Please make sure that you are on a private network (accessible only to you) while doing backup "
          "and restore."));
    backupRestoreMessage->setFont(ui::Font::system(11));
    Utilities::setUpHTTPServer();
    setTitle(L("Backup/Restore"));
    backupButton->setTitle(L("Backup App Data"));
    restoreButton->setTitle(L("Restore App Data"));
}

void BackupRestoreViewController::viewWillDisappear(bool) {
    // Leaving the screen ends the serving and also withdraws an open restore question together
    // with its unpacked files.
    Utilities::stopHTTPServer();
    stopAwaitingUpload();
}

bool BackupRestoreViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) {
    return ui::Device::isTablet() || orientation == ui::InterfaceOrientation::Portrait;
}

// Shows the instructions with the address filled in, or the Wi-Fi error when Utilities returns no
// line.
void BackupRestoreViewController::showAddressLine(const std::string& format) {
    const auto line = Utilities::getWWWAddressLine(L(format));
    backupRestoreMessage->setText(line ? *line
                                       : L("Error: Backup/Restore requires access to a WiFi network. Please try "
                                           "again once you have WiFi connectivity."));
}

void BackupRestoreViewController::backupAppData() {
    stopAwaitingUpload();
    // Stopped while the archive is replaced, so no browser can fetch a file that is half written.
    Utilities::stopHTTPServer();
    // The previous archive goes first, so a failed attempt cannot leave it behind to be taken for
    // the new backup. After a failure the server also stays off.
    fnd::Files::remove(inWebRoot(BackupContainer::kWorkingFile));
    if (!BackupContainer::makeFile(BackupContainer::Receipts::Included, inWebRoot(BackupContainer::kWorkingFile))) {
        backupRestoreMessage->setText(L("Backup failed: the data could not be archived. Please try again."));
        return;
    }
    Utilities::startHTTPServer();
    showAddressLine(
        "From your computer, point your browser at: http://%@:%d/. On this screen, right click the Brivane.data "
        "link, select \"Save as\", enter the file name as \"Brivane.data\", and save the file on your computer.");
}

void BackupRestoreViewController::backupReceiptImages() {
    stopAwaitingUpload();
    Utilities::stopHTTPServer();
    fnd::Files::remove(inWebRoot(kReceiptsArchive));
    // Clears the numbered parts of an earlier run. If that one made five archives and this one
    // makes two, Receipts3.zip to Receipts5.zip would otherwise still be there to download.
    for (int n = 1; n <= 49; ++n) fnd::Files::remove(inWebRoot(fnd::format("Receipts%d.zip", n)));

    auto zip = std::make_unique<ZipWriter>(inWebRoot(kReceiptsArchive));
    std::uint64_t total = 0;
    int counter = 1;
    const std::string receipts = Utilities::theReceiptsDir();
    for (const auto& name : fnd::Files::list(receipts)) {
        const std::string path = fnd::Files::join(receipts, name);
        if (std::filesystem::path(name).extension() != ".jpg" || fnd::Files::isDirectory(path)) continue;
        const std::uint64_t size = fnd::Files::size(path).value_or(0);
        // Starts a new archive when the next photo would pass the limit, counting file sizes
        // before archiving. With a limit of 100 and photos of 60, 30 and 20, the first two share
        // Receipts.zip (90), and the third would make 110, so it opens Receipts2.zip with a total
        // of 20. A photo larger than the limit is still added, to an archive of its own or with
        // others that happen to fit.
        if (total + size > kReceiptArchiveBytes) {
            closeArchive(*zip);
            ++counter;
            const std::string next = inWebRoot(fnd::format("Receipts%d.zip", counter));
            fnd::Files::remove(next);
            zip = std::make_unique<ZipWriter>(next);
            total = 0;
        }
        // A photo that cannot be added is logged and skipped, so one bad file does not cost the
        // person the others.
        if (!zip->addFile(name, path)) fnd::logf("%@ could not be archived", name);
        total += size;
    }
    // The last archive is closed before the server starts, so that it is complete when the first
    // download comes.
    closeArchive(*zip);
    Utilities::startHTTPServer();
    showAddressLine(
        "From your computer, point your browser at: http://%@:%d/. On this screen, your can download files "
        "Receipts.zip,  Receipts2.zip, etc.");
}

void BackupRestoreViewController::restoreAppData() {
    stopAwaitingUpload();
    Utilities::stopHTTPServer();
    // Removes the app's own earlier backup from the web root before uploads are accepted.
    fnd::Files::remove(inWebRoot(BackupContainer::kWorkingFile));
    Utilities::startHTTPServerWithPost();
    // Without an address nothing can be uploaded, so no observer is set; the call is made only to
    // show the Wi-Fi error.
    if (Utilities::getWWWIPAddress().empty()) return showAddressLine("");
    awaitUpload();
    showAddressLine(
        "From your computer, point your browser at: http://%@:%d/ to restore application data. Please make sure "
        "that your backup file has the name: \"Brivane.data\".");
}

void BackupRestoreViewController::awaitUpload() {
    // Lifts the hold that an open question or an earlier one placed on uploads.
    MyHTTPConnection::releaseUploads();
    auto& center = fnd::NotificationCenter::defaultCenter();
    // This runs again after each cancelled or failed restore. The check keeps a second observer
    // from being added, which would handle one upload twice.
    if (!center.isObserving(this, MyHTTPConnection::kNewFileUploaded))
        center.addObserver(this, MyHTTPConnection::kNewFileUploaded, [this] { backupFileUploaded(); });
}

void BackupRestoreViewController::stopAwaitingUpload() {
    MyHTTPConnection::releaseUploads();
    fnd::NotificationCenter::defaultCenter().removeObserver(this, MyHTTPConnection::kNewFileUploaded);
    if (confirmation_) {
        // Moved out first, so confirmation_ is already empty and the delegate detached when the
        // alert closes. The dismissal then counts as no answer: it neither shows the cancel
        // message nor starts waiting again.
        auto alert = std::move(confirmation_);
        alert->setDelegate(nullptr);
        alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
        fnd::Files::remove(stagingFolder());  // the unpacked ledger waited only for this answer
    }
}

// A fixed path, so the upload handler, the answer and the restore all find the same folder. It has
// room for one unpacked backup at a time.
std::string BackupRestoreViewController::stagingFolder() {
    return fnd::Files::join(fnd::Files::tempDir(), "WiFiRestore");
}

// Runs inside the server's reply to the upload: the upload just stored, when it carries a name the
// app gives its backups, is checked and unpacked into the staging folder and then leaves the web
// root, nothing of the ledger changes, and the person is asked on the device about that file. So no
// later upload can raise the question for a backup the person declined or the restore refused.
void BackupRestoreViewController::backupFileUploaded() {
    const std::string name = MyHTTPConnection::storedUpload();
    if (!BackupFile::hasBackupName(name)) {
        backupRestoreMessage->setText(
            fnd::format(L("Uploaded file should have the name %@"), std::string(BackupContainer::kWorkingFile)));
        return;
    }
    const std::string upload = inWebRoot(name);
    // The description is read while the upload still exists, since the file is gone before the
    // question is shown.
    const std::string about = BackupFile::describe(name, upload);
    const std::string staging = stagingFolder();
    // Files left from an earlier backup could mix with the new ones, so nothing is unpacked unless
    // the old folder is really gone.
    if (fnd::Files::exists(staging) && !fnd::Files::remove(staging)) {
        fnd::Files::remove(upload);
        backupRestoreMessage->setText("Couldn't clean up tempdir. Please restart app and try restoring again.");
        return;
    }
    // The upload is unscrambled from its file piece by piece, whatever its size.
    const RestoreOutcome unpacked = BackupContainer::unpackFile(upload, staging);
    fnd::Files::remove(upload);
    if (!unpacked.ok()) {
        // An unpacking that failed midway may leave some files behind, and those must not wait
        // there as if they were a backup.
        fnd::Files::remove(staging);
        return restoreFailed(unpacked);
    }

    // No new upload may replace the staging folder while the person is being asked about its
    // contents.
    fnd::NotificationCenter::defaultCenter().removeObserver(this, MyHTTPConnection::kNewFileUploaded);
    // Until the person answers, another upload is refused with words: it is not the one offered.
    MyHTTPConnection::holdUploads(
        L("Another backup waits on the device for its restore to be confirmed, so this file was not stored. "
          "Answer on the device first, then upload again."));
    backupRestoreMessage->setText(L("Backup received. Confirm the restore on this device."));
    confirmation_ = ui::AlertView::make(
        L("Restore App Data"),
        L("Replace all data on this device with the uploaded backup? The current data, receipt images and bank "
          "logins are removed.") +
            "\n\n" + about,
        this, L("Cancel"), {L("Restore")});
    confirmation_->show();
}

// Only the alert currently stored in confirmation_ is listened to. Cancelling deletes the unpacked
// backup and waits for another upload; the other button goes on to replace the ledger.
void BackupRestoreViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) {
    if (&alert != confirmation_.get()) return;
    confirmation_.reset();
    if (index == alert.cancelButtonIndex()) {
        fnd::Files::remove(stagingFolder());
        backupRestoreMessage->setText(L("Restore cancelled. No changes made."));
        awaitUpload();
        return;
    }
    applyRestore();
}

void BackupRestoreViewController::applyRestore() {
    const std::string staging = stagingFolder();
    const RestoreOutcome replaced = LedgerRestore::restoreUnpacked(staging);
    // The unpacked copy is removed whether or not the restore worked, so a retry begins with a new
    // upload.
    fnd::Files::remove(staging);
    if (!replaced.ok()) return restoreFailed(replaced);
    backupRestoreMessage->setText(
        UnopenedLedgerText::withKeptNote(L("Backup data has been restored. Please restart app.")));
    // After a successful restore no further upload is taken: the observer goes and the server
    // answers with the request to restart.
    fnd::NotificationCenter::defaultCenter().removeObserver(this, MyHTTPConnection::kNewFileUploaded);
    MyHTTPConnection::holdUploads(L("Backup data has been restored. Please restart app."));
    Suicide::commit(LedgerRestore::restartTitle(L("Backup data has been restored")));
}

// Every failure leaves the screen waiting, so the person can upload the backup again.
void BackupRestoreViewController::restoreFailed(const RestoreOutcome& outcome) {
    backupRestoreMessage->setText(restoreFailedMessage(outcome));
    awaitUpload();
}

std::string BackupRestoreViewController::restoreFailedMessage(const RestoreOutcome& outcome) {
    // The technical reason goes to the log only, while the person sees the outcome's own message.
    fnd::logf("Wi-Fi restore failed: %@", outcome.reason);
    return UnopenedLedgerText::withKeptNote(outcome.message());
}
