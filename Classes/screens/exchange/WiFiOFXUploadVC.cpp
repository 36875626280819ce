/*
 * Takes a bank statement file from a browser on the same network and hands it to the import step.
 * Pressing the button runs restoreAppData, which restarts the server with its upload page, shows
 * the address to open and starts listening for the upload notification. Each notification runs
 * backupFileUploaded, which picks the statement files out of the web root by their ending and
 * moves them into the Import folder. Leaving the screen stops the server and the listening, so the
 * button has to be pressed again after a return.
 */
#include "Classes/screens/exchange/WiFiOFXUploadVC.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/MyHTTPConnection.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/ui/Layout.h"

WiFiOFXUploadVC::WiFiOFXUploadVC() : ViewController(ui::Layout::forDevice("WiFiOFXUploadView")) {
    outlet("restoreButton", restoreButton);
    outlet("backupRestoreMessage0", backupRestoreMessage0);
    outlet("backupRestoreMessage", backupRestoreMessage);
    action("restoreAppData", [this](ui::View&) { restoreAppData(); });
}

// The observer's closure holds a bare this, so the registration must not outlive the screen.
// viewWillDisappear removes it too; this covers a screen destroyed without disappearing first.
WiFiOFXUploadVC::~WiFiOFXUploadVC() { fnd::NotificationCenter::defaultCenter().removeObserver(this); }

bool WiFiOFXUploadVC::isStatementFileName(const std::string& name) {
    static constexpr std::array<std::string_view, 6> kEndings = {"OFX", "ofx", "CSV", "csv", "QFX", "qfx"};
    // The size test comes first because the subtraction is unsigned: a two-letter name less a
    // three-letter ending would wrap round to a huge position. Only the listed spellings match, so
    // "may.ofx" and "MAY.OFX" pass and "may.Ofx" does not.
    for (const auto ending : kEndings)
        if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    return false;
}

void WiFiOFXUploadVC::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    backupRestoreMessage0->setFont(ui::Font::system(12));
    backupRestoreMessage0->setText(
        L("To upload OFX/QFX/CSV data file, you need WiFi connectivity to your device from another computer. Please "
          "make sure that your device and the computer are connected to the same WiFi access point."));
    backupRestoreMessage->setFont(ui::Font::system(11));
    backupRestoreMessage->setText("");
    Utilities::setUpHTTPServer();
    setTitle(L("OFX/CSV Upload"));
    restoreButton->setTitle(L("Upload OFX/QFX/CSV file"), ui::ControlState::Normal);
    Theme::customizePopupView(*this);
}

void WiFiOFXUploadVC::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    Utilities::stopHTTPServer();
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
}

bool WiFiOFXUploadVC::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void WiFiOFXUploadVC::restoreAppData() {
    // Stopping first lets a repeated press begin again from a stopped server.
    Utilities::stopHTTPServer();
    Utilities::startHTTPServerWithPostForOFX();
    const auto line = Utilities::getWWWAddressLine(
        L("1. From your computer, point your browser at: http://%@:%d/\n2. On your computer, navigate to the "
          "directory containing the OFX/QFX/CSV file, select the file, and click the upload button."));
    // With no address to show, the method ends before it registers for uploads; the next press
    // runs the whole sequence again.
    if (!line) {
        backupRestoreMessage->setText(
            L("Error: OFX/QFX/CSV upload requires access to a WiFi network. Please try again once you have WiFi "
              "connectivity."));
        return;
    }
    auto& center = fnd::NotificationCenter::defaultCenter();
    // The button can be pressed several times while the screen is open, and this keeps it to one
    // registration.
    if (!center.isObserving(this, MyHTTPConnection::kNewFileUploaded))
        center.addObserver(this, MyHTTPConnection::kNewFileUploaded, [this] { backupFileUploaded(); });
    backupRestoreMessage->setText(*line);
}

// Runs inside the server's reply to the upload, so the browser's page comes after the move. The web
// root holds a statement under its name only once it has arrived whole, and the move is a rename
// within Documents: the Import folder never holds part of one.
void WiFiOFXUploadVC::backupFileUploaded() {
    const std::string root = Utilities::getWWWRoot();
    for (const auto& name : fnd::Files::list(root)) {
        if (!isStatementFileName(name)) continue;
        // Emptied before each move, so when the root lists two statements, the Import folder ends
        // up with the one moved last.
        Utilities::cleanUpImportDir();
        std::error_code moved;
        // The error_code form reports a failure instead of throwing, so a failed move is logged
        // and shown and the loop goes on to the next name. A successful rename takes the file out
        // of the web root, so the next upload's scan does not meet it again.
        std::filesystem::rename(fnd::Files::join(root, name), fnd::Files::join(Utilities::theImportDir(), name), moved);
        if (moved) {
            fnd::logf("Couldn't move the uploaded file %@ into the Import folder: %@", name, moved.message());
            backupRestoreMessage->setText(L("The uploaded file could not be stored. Please try again."));
            continue;
        }
        backupRestoreMessage->setText(L("OFX/QFX/CSV data uploaded."));
        alert_ = ui::AlertView::make(
            L("OFX/QFX/CSV data loaded"),
            L("Please go to the Accounts->Import screen to review and import the data into an Account."), nullptr,
            L("OK"));
        alert_->show();
    }
}
