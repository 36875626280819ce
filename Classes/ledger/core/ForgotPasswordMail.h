#pragma once
// The "Forgot Password" mail of the lock screen: the password, sent to the password e-mail address
// through the installation's mail relay (MAIL_RELAY_* settings; nothing of it is built in). The
// outcome is told only through the status text it hands back. Main thread only.
#include <functional>
#include <string>

#include "Platform/services/MailMessage.h"

class ForgotPasswordMail {
public:
    using StatusText = std::function<void(const std::string&)>;

    // The message: to BVAppSettings::getPasswordEmail, subject "Your Brivane password", the body
    // telling BVAppSettings::getPassword; the sender is the relay's.
    static svc::MailMessage message();
    // Without network access says so and stops; otherwise says it is mailing and sends the message
    // on the mail worker, then tells the outcome.
    static void send(StatusText status);
};
