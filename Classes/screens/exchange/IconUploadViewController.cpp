/*
 * Takes a zip of icons from a browser through the app's own HTTP server and puts its contents in
 * place of the icons folder. The button restarts the server in upload mode and subscribes to the
 * upload notification; iconFileUploaded then checks, unpacks and swaps. A failed upload leaves the
 * subscription in place, so the user can simply upload again, while a successful one ends it.
 * Leaving the screen stops the server and drops the subscription.
 */
#include "Classes/screens/exchange/IconUploadViewController.h"

#include <filesystem>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/MyHTTPConnection.h"
#include "Classes/ledger/exchange/ZipReader.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"

namespace {

// The search resumes behind the inserted value, so a value that contains the placeholder is not
// replaced again: "a" to "aa" in "ba" gives "baa" and ends. The placeholder must not be empty, as
// an empty one is found everywhere and the loop would not end.
void replaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

std::string archivePath() { return fnd::Files::join(Utilities::getWWWRoot(), IconUploadViewController::kIconsArchive); }

// Beside the icons folder, so the swap is a rename.
std::string stagingFolder() { return Utilities::theIconsDir() + ".new"; }

}  // namespace

IconUploadViewController::IconUploadViewController() : ViewController(ui::Layout::forDevice("IconUploadView")) {
    outlet("uploadButton", uploadButton);
    outlet("statusMessage", statusMessage);
    outlet("webView", webView);
    action("uploadButtonPressed", [this](ui::View&) { uploadButtonPressed(); });
}

// The observer's block holds a plain this, so it must be gone before the object is.
IconUploadViewController::~IconUploadViewController() { fnd::NotificationCenter::defaultCenter().removeObserver(this); }

// No placeholder is contained in another, so the order of the replacements does not matter. If the
// template cannot be read, the page is empty.
std::string IconUploadViewController::instructionsPage() {
    std::string page = fnd::Files::read(fnd::Files::resourcePath("templates/slides.html")).value_or("");
    replaceAll(page, "BV_SLIDE_TITLE", L("<span style=\"color: black\"><b>Instructions</b></span>"));
    replaceAll(page, "BV_SLIDE_BODY",
               L("<span style=\"color: black\"><li>Icons should be packaged into a zip file named "
                 "\"icons.zip\".<li>For each icon named, say \"money\", there should be 2 PNG files of size 25x25 "
                 "(named \"money.png\") and 50x50 (named \"money@2x.png\") pixels.<li>Icons in the zip file should be "
                 "at the top level with no directory nesting.<li>Icons in the zip file are added to the built-in icon "
                 "list.<li>To add/update/delete icons, update the zip file and re-upload.</span>"));
    replaceAll(page, "BV_SLIDE_COLOR", "#F0F0F0");
    replaceAll(page, "BV_SLIDE_BORDER_COLOR", "#F0F0F0");
    return page;
}

void IconUploadViewController::viewDidLoad() {
    statusMessage->setFont(ui::Font::system(11));
    statusMessage->setHidden(true);
    Utilities::setUpHTTPServer();
    setTitle(L("Upload/Update Icons"));
    uploadButton->setTitle(L("Upload icons.zip"), ui::ControlState::Normal);
    uploadButton->setTitle(L("Upload icons.zip"), ui::ControlState::Highlighted);
    // Relative links in the page resolve against this base address; without the closing slash they
    // would resolve against the parent folder.
    webView->loadHTMLString(instructionsPage(), "file://" + fnd::Files::resourcesDir() + "/");
}

void IconUploadViewController::viewWillDisappear(bool) {
    Utilities::stopHTTPServer();
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
}

bool IconUploadViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) {
    return ui::Device::isTablet() || orientation == ui::InterfaceOrientation::Portrait;
}

void IconUploadViewController::showStatus(const std::string& text) {
    statusMessage->setText(text);
    statusMessage->setHidden(false);
}

void IconUploadViewController::uploadButtonPressed() {
    Utilities::stopHTTPServer();
    // An archive left from an earlier upload would pass the check in iconFileUploaded even when
    // the new file has another name, and the old icons would be installed again. It is removed
    // while the server is stopped, before new uploads can arrive.
    fnd::Files::remove(archivePath());
    Utilities::startHTTPServerWithPostForIcons();
    const auto line = Utilities::getWWWAddressLine(
        L("From your computer, point your browser at: http://%@:%d/ to upload icons.zip."));
    if (!line) {
        showStatus(
            L("Error: This operation requires access to a WiFi network. Please try again once you have WiFi "
              "connectivity."));
        return;
    }
    auto& center = fnd::NotificationCenter::defaultCenter();
    // A second press of the button must not add a second observer, or one upload would be handled
    // twice.
    if (!center.isObserving(this, MyHTTPConnection::kNewFileUploaded))
        center.addObserver(this, MyHTTPConnection::kNewFileUploaded, [this] { iconFileUploaded(); });
    showStatus(*line);
}

// Runs inside the server's reply to the upload.
void IconUploadViewController::iconFileUploaded() {
    fnd::Log::write("IconFileUploaded");
    // The handler is not told the name of the uploaded file, so a wrong name shows only by the
    // expected archive being absent.
    if (!fnd::Files::exists(archivePath())) {
        showStatus(fnd::format("Uploaded file should have the name %@", std::string(kIconsArchive)));
        return;
    }
    const std::string staging = stagingFolder();
    // A broken archive, one over the limits and one without a PNG all end here with the same
    // message. The staging folder is removed because it may be partly filled.
    if (!unpackIntoStaging(staging) || !holdsTopLevelPng(staging)) {
        fnd::Files::remove(staging);
        showStatus(L("Couldn't find a .png at the top level."));
        return;
    }
    const std::string icons = Utilities::theIconsDir();
    // The old folder has to make way before the staging folder can take its name. This comes only
    // after the new set has passed its checks.
    if (fnd::Files::exists(icons) && !fnd::Files::remove(icons)) {
        fnd::Files::remove(staging);
        showStatus("Couldn't clean up existing icons dir. Please restart app and try uploading again.");
        return;
    }
    if (!fnd::Files::move(staging, icons)) {
        // The old icons are already gone at this point, so an empty folder is made to keep the
        // path in place. The staging folder may remain; unpackIntoStaging clears it at the next
        // upload.
        fnd::Files::createDirectory(icons);
        showStatus("Couldn't clean up existing icons dir. Please restart app and try uploading again.");
        return;
    }
    showStatus(L("Icons file uploaded. Please restart app."));
    fnd::NotificationCenter::defaultCenter().removeObserver(this, MyHTTPConnection::kNewFileUploaded);
}

bool IconUploadViewController::unpackIntoStaging(const std::string& staging) {
    // Files left over from an interrupted attempt would otherwise mix with the new set.
    if (fnd::Files::exists(staging) && !fnd::Files::remove(staging)) return false;
    ZipReader reader(archivePath());
    if (!reader.isOpen()) return false;
    // A small archive can expand to a very large one, so the unpacked size is limited to 256 << 20
    // = 268,435,456 bytes and the number of entries to 10,000. Exceeding a limit counts as a
    // failed unpacking.
    const ZipReader::Limits limits{.maxTotalBytes = 256ull << 20, .maxEntries = 10000};
    return reader.extractAll(staging, limits) == ZipReader::Error::None;
}

// The extension is compared exactly, so "money.PNG" does not count, nor does a folder called
// "money.png". One match is enough; the sizes and the @2x partners are not checked.
bool IconUploadViewController::holdsTopLevelPng(const std::string& folder) {
    for (const auto& name : fnd::Files::list(folder))
        if (std::filesystem::path(name).extension() == ".png" &&
            !fnd::Files::isDirectory(fnd::Files::join(folder, name)))
            return true;
    return false;
}
