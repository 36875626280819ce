#pragma once
// The support screen: verbose logging on or off, and a problem report mailed to the maker's
// support address through the installation's mail relay. The report carries the person's
// description, the app version and device, the verbose log when there is one, and the whole
// ledger as a restore link. Settings:
//   SUPPORT_ADDRESS      where reports go; default support@brivane.app
//   SUPPORT_SENDER       the report's From address; empty (the default): the relay's sender
//   SUPPORT_SERVICE_URL  the support web service told the person's address after a report;
//                        default https://brivane.app
// The person's address goes in Reply-To; the lock password never leaves the device.
#include <memory>
#include <optional>
#include <string>

#include "Platform/services/SmtpClient.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/Switch.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/ViewController.h"

class SupportViewController : public ui::ViewController, public ui::TextViewDelegate {
public:
    SupportViewController();

    void viewDidLoad() override;

    void debugSwitchSet();
    void emailDebugLogs();
    void messageSent();
    void messageFailed(const std::string& error);
    bool textViewShouldChangeText(ui::TextView& view, ui::TextRange range, const std::string& replacement) override;

    // The report's HTML body: every text from the person or the log is escaped for HTML.
    static std::string reportBody(const std::string& from, const std::string& notes, const std::string& restoreLink,
                                  const std::string* verboseLog);
    // The report, or nullopt when the person's address is not one a mail can carry.
    static std::optional<svc::MailMessage> reportMessage(const std::string& from, const std::string& notes,
                                                         const std::string& restoreLink, const std::string* verboseLog);
    // The support web service's address that is told the person's address.
    static std::string supportRequestUrl(const std::string& address);

private:
    std::shared_ptr<ui::Label> verboseLoggingLabel_;
    std::shared_ptr<ui::Switch> debugOnOff_;
    std::shared_ptr<ui::Button> emailLogsButton_;
    std::shared_ptr<ui::Label> emailWarning_;
    std::shared_ptr<ui::Label> notesCaption_;
    std::shared_ptr<ui::TextView> notes_;
    std::shared_ptr<ui::Label> fromCaption_;
    std::shared_ptr<ui::TextField> emailAddress_;
};
