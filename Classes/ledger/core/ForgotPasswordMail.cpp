/*
 * Builds the password mail from the app settings and hands it to an asynchronous mail client,
 * reporting each stage through the caller's status callback.
 */
#include "Classes/ledger/core/ForgotPasswordMail.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/services/Reachability.h"
#include "Platform/services/SmtpClient.h"

svc::MailMessage ForgotPasswordMail::message() {
    svc::MailMessage mail;
    mail.to = {{BVAppSettings::getPasswordEmail(), ""}};
    mail.subject = L("Your Brivane password");
    mail.plainBody = fnd::format(L("Your Brivane password is: %@"), BVAppSettings::getPassword());
    return mail;
}

void ForgotPasswordMail::send(StatusText status) {
    if (!svc::Reachability::isReachable()) {
        status(L("No network access at the moment. Please try again later."));
        return;
    }
    status(L("Emailing your password.."));
    // Read before sending and copied into the callback together with status, because the callback
    // can run after this method has returned.
    const std::string recipient = BVAppSettings::getPasswordEmail();
    svc::SmtpClient::sendAsync(message(), [status, recipient](const svc::SmtpResult& result) {
        if (result.sent) {
            status(fnd::format(L("Your password has been mailed to %@"), recipient));
            return;
        }
        // The client's own reason goes to the log; the user sees a general text.
        fnd::logf("Password mail failed: %@", result.error);
        status(L("Password couldn't be mailed."));
    });
}
