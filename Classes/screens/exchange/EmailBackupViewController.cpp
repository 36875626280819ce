/*
 * Builds a backup container and gets it to the typed address by one of two routes.
 * submitButtonPressed checks the network and the address, builds the container and then picks the
 * route by whether a mail relay is configured: an attachment sent by the app itself, or a restore
 * link passed to the mail program. Results and errors of both routes end up in the message label.
 * The segment in the title bar leaves for the Wi-Fi screen and is put back on Email when this one
 * reappears.
 */
#include "Classes/screens/exchange/EmailBackupViewController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Config.h"
#include "Platform/foundation/DateFormatter.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/services/MailHandler.h"
#include "Platform/services/Reachability.h"
#include "Platform/services/SmtpClient.h"
#include "Platform/ui/NavigationController.h"

namespace {

// The Base64 text follows the question mark directly, without a parameter name. Links in mails
// already sent carry this prefix, so changing it would cut them off from whatever reads them.
constexpr const char* kRestoreLinkPrefix = "tiramobv://localhost/restoreDatabase?";

// The current date and time in the default text form of a date.
std::string nowText() {
    // The fixed POSIX locale keeps the digits and the layout of the subject's date the same
    // whatever the device's region is.
    fnd::DateFormatter formatter("en_US_POSIX");
    formatter.setPattern("yyyy-MM-dd HH:mm:ss Z");
    return formatter.string(fnd::Date{fnd::Clock::now()});
}

// A mail account of the app's own: the installation's relay.
bool canSendMail() { return !fnd::Config::get("MAIL_RELAY_HOST", "").empty(); }

void styleBackupCaption(ui::Label& label) {
    label.setFont(ui::Font::named(AppPalette::systemFontNameMedium(), 14));
    label.setTextColor(UIColor_myadditions::bwTextColor());
    label.setShadowColor(UIColor_myadditions::shadowColor());
    label.setShadowOffset({0, 1});
}

}  // namespace

EmailBackupViewController::EmailBackupViewController() : ViewController("EmailBackupViewController") {
    outlet("includeReceiptsCaption", includeReceiptsCaption_);
    outlet("includeReceiptsSegment", includeReceiptsSegment_);
    outlet("emailAddressCaption", emailAddressCaption_);
    outlet("emailAddress", emailAddress_);
    outlet("submitButton", submitButton_);
    outlet("message", message_);
    action("submitButtonPressed", [this](ui::View&) { submitButtonPressed(); });
}

// The URL-safe alphabet replaces '+' and '/' with '-' and '_', so the container's text doesn't
// bring in characters with a meaning of their own in a URL.
std::string EmailBackupViewController::restoreLink(const fnd::Data& container) {
    return kRestoreLinkPrefix + fnd::Base64::encode(container, fnd::Base64::Alphabet::UrlSafe);
}

void EmailBackupViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    wiFiEmailSegment_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{L("Email"), L("WiFi")});
    wiFiEmailSegment_->setSelectedSegmentIndex(0);
    // The control is made in code rather than bound as an outlet, so its action is attached here.
    // Index 0 is Email and 1 is WiFi, after the order of the titles.
    wiFiEmailSegment_->addTarget([this](ui::Control&) { segmentedContolTapped(); }, ui::ControlEvent::ValueChanged);
    navigationItem().setTitleView(wiFiEmailSegment_);

    includeReceiptsCaption_->setText(L("Include Receipts"));
    emailAddressCaption_->setText(L("Email Address"));
    submitButton_->setTitle(L("Submit"));
    message_->setText(
        L("To get a backup of the application data sent to you by email, enter the email address and press "
          "submit.\n\nTo restore the data, please follow the instructions in the email."));
    for (auto* label : {includeReceiptsCaption_.get(), emailAddressCaption_.get(), message_.get()})
        styleBackupCaption(*label);
    emailAddress_->setFont(ui::Font::named(AppPalette::systemFontNameRegular(), 14));
    // Has to come after the loop above, which gives the message the 14-point caption font; only
    // its colour and shadow are meant to stay.
    message_->setFont(ui::Font::named(AppPalette::systemFontNameRegular(), 11));
    emailAddress_->setText(BVAppSettings::getEmail());
    emailAddress_->setDelegate(this);
    emailAddress_->setKeyboardType(ui::KeyboardType::EmailAddress);
    emailAddress_->setAutocorrection(false);
    Theme::customizePopupView(*this);
}

void EmailBackupViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Choosing WiFi pushes another screen and leaves the segment on index 1. Without this, the bar
    // would still show WiFi after coming back to the e-mail form.
    if (wiFiEmailSegment_) wiFiEmailSegment_->setSelectedSegmentIndex(0);
}

bool EmailBackupViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

bool EmailBackupViewController::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    return true;
}

// The cheap checks come first, so no container is built without a network or an address. The work
// up to the choice of route runs inside the button's action.
void EmailBackupViewController::submitButtonPressed() {
    if (!svc::Reachability::isReachable()) {
        message_->setText(L("No network access at the moment. Please try later."));
        return;
    }
    const std::string address = emailAddress_->text();
    if (address.empty()) {
        message_->setText(L("Email address required"));
        return;
    }
    // The first segment, index 0, stands for including the receipts.
    const bool withReceipts = includeReceiptsSegment_->selectedSegmentIndex() == 0;
    const auto container =
        BackupContainer::make(withReceipts ? BackupContainer::Receipts::Included : BackupContainer::Receipts::Excluded);
    if (!container) {
        fnd::Log::write("Close failed");
        message_->setText(L("Backup couldn't be emailed. Try sending without the receipts."));
        return;
    }
    const std::string subject = fnd::format("Brivane Backup - %@", nowText());
    if (canSendMail())
        sendAsAttachment(address, subject, *container);
    else
        sendAsRestoreLink(address, subject, *container);
}

void EmailBackupViewController::sendAsAttachment(const std::string& address, const std::string& subject,
                                                 const fnd::Data& container) {
    svc::MailMessage mail;
    mail.to.push_back({address, {}});
    mail.subject = subject;
    mail.plainBody = "Open this email on your iPhone/iPod.\n\n Tap the attachment below to restore.";
    // The container is copied by its begin and end iterators, so zero bytes inside it don't cut
    // the attachment short.
    mail.attachments.push_back(
        {"Brivane.bv", "application/brivane", {}, std::string(container.begin(), container.end())});
    message_->setText("Sending ..");
    // The answer can arrive after the screen is gone. alive_ is destroyed with the screen, so an
    // expired weak pointer means that this and message_ must not be touched.
    svc::SmtpClient::sendAsync(std::move(mail), [this, alive = std::weak_ptr<bool>(alive_)](const svc::SmtpResult& r) {
        if (alive.expired()) return;
        if (!r.sent) fnd::logf("Email backup failed: %@", r.error);
        message_->setText(r.sent ? "Email backup: sent" : "Email backup: failed");
    });
}

void EmailBackupViewController::sendAsRestoreLink(const std::string& address, const std::string& subject,
                                                  const fnd::Data& container) {
    const std::string body =
        fnd::format("Open this email on your iPhone/iPod.\n\n Tap this URL to restore: <a href=\"%@\">Backup Data</a>",
                    restoreLink(container));
    // The limit is checked on the finished link, as that is what the mail program receives. Base64
    // turns 3 bytes into 4 characters, so 1024000 characters have room for less than 768000 bytes
    // of container, and the subject, the text and the escaping take their share too.
    const std::string url = svc::MailHandler::mailtoUrl(address, subject, body);
    if (!fitsMailto(url)) {
        message_->setTextColor(UIColor_myadditions::tangoScarletRedMedium());
        message_->setText(
            "Backup data is too big to be sent by email. Please try sending without the receipts, or use the WiFi "
            "option to take backup.");
        return;
    }
    message_->setText("Sending ..");
    fnd::logf("Backup URL length: %d", static_cast<int>(url.size()));
    // The mail program takes over from here; whether the mail leaves is the person's decision there.
    message_->setText(svc::MailHandler::open(url)
                          ? L("Your mail app was opened with the backup. Send the mail from there.")
                          : L("Backup couldn't be emailed. Try sending without the receipts."));
}

// Acts on index 1 alone, since Email is the screen already showing. Without a navigation
// controller, or when the catalogue returns no screen, nothing is pushed.
void EmailBackupViewController::segmentedContolTapped() {
    if (wiFiEmailSegment_->selectedSegmentIndex() != 1) return;
    auto wifi = ScreenCatalogue::open("BackupRestoreViewController");
    if (auto* nav = navigationController(); nav && wifi) nav->pushViewController(wifi, true);
}
