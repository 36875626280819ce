#pragma once
// Mail submission to the installation's relay through libcurl: authenticated with the relay
// account when one is set, encrypted (STARTTLS or TLS from the first byte) with the relay's
// certificate checked. The relay comes from the settings and nothing of it is built in:
//
//   MAIL_RELAY_HOST      relay host name or address; empty (the default): mail is off
//   MAIL_RELAY_TLS       "starttls" (default), "implicit", or "none" (a relay on loopback only:
//                        test sinks); any other value means "starttls"
//   MAIL_RELAY_PORT      default 587, 465 with "implicit", 25 with "none"
//   MAIL_RELAY_ACCOUNT   login at the relay; empty: no authentication
//   MAIL_RELAY_PASSWORD  its password; never logged
//   MAIL_SENDER          envelope sender and default From address; default the account
//   MAIL_RELAY_TIMEOUT   seconds a submission may go without moving a byte, default 60
#include <functional>
#include <string>

#include "Platform/services/MailMessage.h"

namespace svc {

struct SmtpSettings {
    enum class Security { StartTls, ImplicitTls, None };

    std::string host;
    int port = 587;
    Security security = Security::StartTls;
    std::string account;
    std::string password;
    std::string sender;
    double timeoutSeconds = 60;

    static SmtpSettings fromConfig();
};

struct SmtpResult {
    bool sent = false;
    long replyCode = 0;      // the relay's last reply code, 0 when it never answered
    int transportError = 0;  // libcurl's error number, 0 when none
    std::string error;       // what went wrong, for the person; empty when sent
};

class SmtpClient {
public:
    // Submits the message on the calling thread. A message without From takes the sender of
    // the settings; one that the builder refuses is not sent.
    static SmtpResult send(MailMessage message, const SmtpSettings& settings);
    // The same with the settings of the installation, on the mail worker; the answer is handed to
    // the main run loop.
    static void sendAsync(MailMessage message, std::function<void(const SmtpResult&)> answer);
};

}  // namespace svc
