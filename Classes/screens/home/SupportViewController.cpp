/*
 * Lets the person switch verbose logging and mail a problem report with the log and a ledger
 * restore link. emailDebugLogs drives the sending: it checks the network and the address, builds
 * the message through reportMessage and reportBody, and hands it to the SMTP client. The client's
 * callback ends in messageSent or messageFailed, and both report through the emailWarning_ label.
 * After a success, logging is switched off and the support service is told the address on a
 * background queue. The log file at verboseLogPath links the switch to the report: debugSwitchSet
 * starts it and emailDebugLogs attaches it.
 */
#include "Classes/screens/home/SupportViewController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/db.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Config.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/HtmlEscape.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/SerialQueue.h"
#include "Platform/foundation/URLLoader.h"
#include "Platform/services/Reachability.h"
#include "Platform/ui/Device.h"

namespace {

constexpr const char* kVerboseLog = "verbose.log";

std::string verboseLogPath() { return fnd::Files::documentsPath(kVerboseLog); }

std::string supportAddress() { return fnd::Config::get("SUPPORT_ADDRESS", "support@brivane.app"); }

// The whole ledger without receipt photos, as a link that restores it.
std::string restoreLink() {
    // When no container can be made the link is empty, and the report is still sent with an empty
    // link target.
    const auto container = BackupContainer::make(BackupContainer::Receipts::Excluded);
    if (!container) return {};
    // The URL-safe alphabet avoids '+' and '/', which standard Base64 uses and which can be
    // misread or altered in a query string.
    return "tiramobv://localhost/restoreDatabase?" + fnd::Base64::encode(*container, fnd::Base64::Alphabet::UrlSafe);
}

// The support web service is told in the background; its answer is not read.
fnd::SerialQueue& requestQueue() {
    // The queue is created on first use and belongs to no screen, so a request already queued
    // outlives the screen that added it.
    static fnd::SerialQueue queue;
    return queue;
}

}  // namespace

SupportViewController::SupportViewController() : ViewController("SupportView") {
    // These names connect the members to the parts of "SupportView". viewDidLoad uses every outlet
    // without a null check, so a name changed on one side only would break the screen.
    outlet("verboseLoggingLabel", verboseLoggingLabel_);
    outlet("debugOnOff", debugOnOff_);
    outlet("emailLogsButton", emailLogsButton_);
    outlet("emailWarning", emailWarning_);
    outlet("notesCaption", notesCaption_);
    outlet("notes", notes_);
    outlet("fromCaption", fromCaption_);
    outlet("emailAddress", emailAddress_);
    action("emailDebugLogs", [this](ui::View&) { emailDebugLogs(); });
    action("debugSwitchSet", [this](ui::View&) { debugSwitchSet(); });
    setTitle(L("Support"));
}

void SupportViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    const auto font = [](double size) { return ui::Font::named(AppPalette::systemFontNameRegular(), size); };
    // The switch starts from the stored flag, so it shows the choice made on an earlier visit.
    debugOnOff_->setOn(BVAppSettings::getDebugFlag() != 0);
    verboseLoggingLabel_->setText(L("Verbose Logging"));
    verboseLoggingLabel_->setFont(font(14));
    emailWarning_->setText(
        fnd::format(L("Logs and your data will be emailed to %@ for troubleshooting."), supportAddress()));
    emailWarning_->setFont(font(11));
    notesCaption_->setText(L("Brief Problem Description"));
    notesCaption_->setFont(font(14));
    notes_->setFont(font(14));
    notes_->setDelegate(this);
    fromCaption_->setText(L("From"));
    fromCaption_->setFont(font(14));
    emailAddress_->setFont(font(14));
    emailAddress_->setText(BVAppSettings::getEmail());
    emailAddress_->setPlaceholder(L("Your Email Address"));
    emailAddress_->setKeyboardType(ui::KeyboardType::EmailAddress);
    emailAddress_->setAutocorrection(false);
    emailAddress_->setAutocapitalizationType(ui::AutocapitalizationType::None);
    emailLogsButton_->setTitle(L("Email Logs and Data"));
    emailLogsButton_->setTitle(L("Email Logs and Data"), ui::ControlState::Highlighted);
    setTitle(L("Support"));
    Theme::customizePopupView(*this);
}

// Stores the switch's state as the debug flag; switching on also starts a fresh log. It reads the
// switch itself, so code that changes the switch must do so before calling it.
void SupportViewController::debugSwitchSet() {
    const bool on = debugOnOff_->isOn();
    fnd::logf("Debug switch is %@", on ? "TRUE" : "FALSE");
    BVAppSettings::setDebugFlag(on ? 1 : 0);
    // Switching off leaves the log file in place, so a later report can still attach it.
    if (!on) return;
    // The file is emptied before the log is redirected to it, so the new log doesn't follow on
    // from old text.
    fnd::Files::writeAtomically(verboseLogPath(), "");
    fnd::Log::redirectToFile(verboseLogPath());
}

bool SupportViewController::textViewShouldChangeText(ui::TextView& view, ui::TextRange,
                                                     const std::string& replacement) {
    // Return closes the keyboard instead of adding a line. Only a replacement that is exactly one
    // newline counts; longer pasted text with newlines in it goes in as it is.
    if (replacement != "\n") return true;
    view.resignFirstResponder();
    return false;
}

std::string SupportViewController::reportBody(const std::string& from, const std::string& notes,
                                              const std::string& restoreLink, const std::string* verboseLog) {
    // The brackets once held the lock password; it is never sent, so they stay empty.
    std::string body = fnd::format(
        "From: %@<br>Version: %@<br>Device: %@, System: %@<br>Problem:<br>%@<br><br>Data:<br>Tap this URL [%@] to "
        "restore: <a href=\"%@\">Backup Data</a><br><br><br>",
        fnd::HtmlEscape::text(from), db::shortVersionString(), fnd::HtmlEscape::text(ui::Device::model()),
        ui::Device::systemVersion(), fnd::HtmlEscape::text(notes), "", fnd::HtmlEscape::text(restoreLink));
    // A null log leaves the block out altogether. The pre element keeps the log's line breaks,
    // which HTML would otherwise fold into spaces.
    if (verboseLog) body += fnd::format("<pre>%@</pre>", fnd::HtmlEscape::text(*verboseLog));
    return body;
}

std::optional<svc::MailMessage> SupportViewController::reportMessage(const std::string& from, const std::string& notes,
                                                                     const std::string& restoreLink,
                                                                     const std::string* verboseLog) {
    if (!svc::MailMessage::isValidAddress(from)) return std::nullopt;
    svc::MailMessage message;
    // The sender is the configured address, not the person's, so a reply reaches them through
    // replyTo.
    message.from = {fnd::Config::get("SUPPORT_SENDER", ""), {}};
    message.to = {{supportAddress(), {}}};
    message.replyTo = {{from, {}}};
    message.subject = fnd::format("Brivane Debug Log from %@", DbSync::getDeviceID());
    message.htmlBody = reportBody(from, notes, restoreLink, verboseLog);
    return message;
}

std::string SupportViewController::supportRequestUrl(const std::string& address) {
    std::string base = fnd::Config::get("SUPPORT_SERVICE_URL", "https://brivane.app");
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/supportEmail?addr=" + fnd::URLLoader::percentEncoded(address, "@");
}

// Runs the cheap checks first, so neither the log nor the ledger is read when there is no network
// or the address can't be used. Each early return leaves its reason in the warning label.
void SupportViewController::emailDebugLogs() {
    fnd::logf("Email logs");
    if (!svc::Reachability::isReachable()) {
        emailWarning_->setText(L("No network access at the moment. Please try again later."));
        emailWarning_->setHidden(false);
        return;
    }
    const std::string from = emailAddress_->text();
    if (!svc::MailMessage::isValidAddress(from)) {
        messageFailed("not a mail address");
        return;
    }
    // Without a log file, or when it can't be read, the report goes out with no log section.
    const auto log = fnd::Files::exists(verboseLogPath()) ? fnd::Files::read(verboseLogPath()) : std::nullopt;
    // The message is dereferenced below without a check. That holds because reportMessage returns
    // nullopt only for an address that fails the same test passed just above; a new reason for
    // nullopt there needs a check here.
    auto message = reportMessage(from, notes_->text(), restoreLink(), log ? &*log : nullptr);
    emailWarning_->setText(L("Sending debug logs.."));
    // The screen may be closed while the mail is on its way. The weak pointer doesn't keep it
    // alive, and the callback does nothing once it is gone.
    std::weak_ptr<ui::ViewController> screen = weak_from_this();
    svc::SmtpClient::sendAsync(std::move(*message), [screen](const svc::SmtpResult& result) {
        auto alive = std::static_pointer_cast<SupportViewController>(screen.lock());
        if (!alive) return;
        if (result.sent)
            alive->messageSent();
        else
            alive->messageFailed(result.error);
    });
}

void SupportViewController::messageSent() {
    emailWarning_->setText(L("Logs mailed successfully"));
    debugOnOff_->setOn(false);
    // Called directly so that the stored flag follows the switch just turned off.
    debugSwitchSet();
    const std::string url = supportRequestUrl(emailAddress_->text());
    // The address is captured by value, so the queued request doesn't depend on the screen or its
    // text field.
    requestQueue().add([url] { fnd::URLLoader::get(url, 2.0); });
}

// The detail goes to the log only; the person sees one general message, whether the address was
// refused or the sending failed.
void SupportViewController::messageFailed(const std::string& error) {
    fnd::logf("Support mail failed: %@", error);
    emailWarning_->setText(L("Logs couldn't be mailed."));
}
