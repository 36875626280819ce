/*
 * Submits one message to the configured mail relay through libcurl. send() checks the settings,
 * fills in a missing sender, renders the message and runs the transfer on the calling thread; what
 * it refuses itself is logged and returned before any connection is made. sendAsync() runs the
 * same send() from a queue and posts the result to the main run loop. libcurl is given pointers to
 * locals of send(), which must therefore live until the transfer is over.
 */
#include "Platform/services/SmtpClient.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Platform/foundation/Config.h"
#include "Platform/foundation/Curl.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/SerialQueue.h"

namespace svc {
namespace {

// Refers to the text without copying it, so the rendered message must outlive the transfer.
struct Upload {
    const std::string& text;
    std::size_t offset = 0;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* state) {
    auto& upload = *static_cast<Upload*>(state);
    // At the end of the text this is 0, which tells libcurl that the upload is complete. With a
    // 16384-byte buffer, 40000 bytes go out as 16384, 16384, 7232 and then 0.
    const std::size_t piece = std::min(size * count, upload.text.size() - upload.offset);
    std::memcpy(buffer, upload.text.data() + upload.offset, piece);
    upload.offset += piece;
    return piece;
}

bool isLoopback(const std::string& host) {
    return host == "localhost" || host == "::1" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

// A name or an IPv4 address, or an IPv6 address (bracketed or not): nothing that could change
// the relay's URL.
bool isValidHost(const std::string& host) {
    // "[::1]" is checked as "::1". "[]" is too short to be unwrapped and fails on its brackets.
    const std::string bare =
        host.size() > 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
    return !bare.empty() && bare.size() <= 253 && std::all_of(bare.begin(), bare.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == ':';
    });
}

std::string relayUrl(const SmtpSettings& settings) {
    const bool bareIpv6 = settings.host.find(':') != std::string::npos && settings.host.front() != '[';
    const std::string host = bareIpv6 ? "[" + settings.host + "]" : settings.host;
    const char* scheme = settings.security == SmtpSettings::Security::ImplicitTls ? "smtps://" : "smtp://";
    return scheme + host + ":" + std::to_string(settings.port);
}

std::string withoutSecret(std::string text, const std::string& secret) {
    // An empty text is found at every position, so there would be no end to the replacing.
    if (secret.empty()) return text;
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
        text.replace(at, secret.size(), "***");
    return text;
}

SmtpResult refused(const SmtpSettings& settings, const std::string& why) {
    fnd::logf("Mail not sent through %@:%d: %@", settings.host, settings.port, why);
    SmtpResult result;
    result.error = why;
    return result;
}

// Why these settings may not carry mail; empty when they may.
std::string settingsRefusal(const SmtpSettings& settings) {
    if (settings.host.empty()) return "No mail relay is set up.";
    if (!isValidHost(settings.host)) return "The mail relay's host name is not valid.";
    if (settings.port < 1 || settings.port > 65535) return "The mail relay's port is not valid.";
    if (settings.security == SmtpSettings::Security::None && !isLoopback(settings.host))
        return "A mail relay without TLS is accepted only on this computer.";
    // Checked even when the message names its own sender, because this address goes into the
    // envelope either way.
    if (!MailMessage::isValidAddress(settings.sender)) return "The mail sender is not a valid address.";
    return {};
}

int configuredInt(const char* name, int fallback, int low, int high) {
    const std::string text = fnd::Config::get(name, "");
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number within the range: "587x", or "70000" for a port, gives the
    // fallback. A number too large for long is clamped by strtol and fails the upper bound.
    return !text.empty() && *end == '\0' && value >= low && value <= high ? static_cast<int>(value) : fallback;
}

fnd::SerialQueue& mailQueue() {
    static fnd::SerialQueue queue;
    return queue;
}

}  // namespace

SmtpSettings SmtpSettings::fromConfig() {
    SmtpSettings s;
    s.host = fnd::Config::get("MAIL_RELAY_HOST", "");
    const std::string tls = fnd::Config::get("MAIL_RELAY_TLS", "starttls");
    // An unknown value means STARTTLS, so a misspelt setting does not turn encryption off.
    s.security = tls == "implicit" ? Security::ImplicitTls : tls == "none" ? Security::None : Security::StartTls;
    const int defaultPort = s.security == Security::ImplicitTls ? 465 : s.security == Security::None ? 25 : 587;
    s.port = configuredInt("MAIL_RELAY_PORT", defaultPort, 1, 65535);
    s.account = fnd::Config::get("MAIL_RELAY_ACCOUNT", "");
    s.password = fnd::Config::get("MAIL_RELAY_PASSWORD", "");
    // An account that is not itself a mail address needs MAIL_SENDER set, or settingsRefusal()
    // turns every message down.
    s.sender = fnd::Config::get("MAIL_SENDER", s.account);
    s.timeoutSeconds = configuredInt("MAIL_RELAY_TIMEOUT", 60, 1, 3600);
    return s;
}

SmtpResult SmtpClient::send(MailMessage message, const SmtpSettings& settings) {
    if (const std::string why = settingsRefusal(settings); !why.empty()) return refused(settings, why);
    // Only the message's own From is filled in here; the envelope sender below is the configured
    // one even when the two differ.
    if (message.from.address.empty()) message.from.address = settings.sender;
    const MailMessage::Rendered rendered = message.render();
    if (!rendered.ok()) return refused(settings, rendered.error);

    fnd::Curl::Easy curl = fnd::Curl::easy();
    if (!curl) return refused(settings, "The mail client could not start.");
    fnd::Curl::List recipients;
    for (const auto& address : message.recipients()) fnd::Curl::append(recipients, "<" + address + ">");
    const std::string url = relayUrl(settings);
    const std::string sender = "<" + settings.sender + ">";
    Upload upload{rendered.text};
    char detail[CURL_ERROR_SIZE] = {};

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Keeps libcurl to the two mail schemes that relayUrl() builds.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for its time-outs, which would affect the whole process
    // when sending from a worker thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // CURLUSESSL_ALL makes the transfer fail when the relay offers no STARTTLS, instead of going
    // on unencrypted.
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     settings.security == SmtpSettings::Security::None ? CURLUSESSL_NONE : CURLUSESSL_ALL);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to name the host that was connected to.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without an account no credentials are given to libcurl.
    if (!settings.account.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, settings.account.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, settings.password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, sender.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    // With the size known beforehand, libcurl can announce it to a relay that supports the SIZE
    // extension, which may then refuse a message that is too large before it is uploaded.
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(rendered.text.size()));
    // A message with a large attachment takes as long as the network needs: the submission ends only
    // when nothing moves for the time-out.
    const long idle = std::max(1L, std::lround(settings.timeoutSeconds));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, idle);
    // Together with the next option, this aborts when the average speed stays under one byte per
    // second for the idle time.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, idle);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);

    const CURLcode code = curl_easy_perform(c);
    SmtpResult result;
    // Read before the result is examined, so that a failure also carries the relay's last reply
    // code.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.replyCode);
    if (code != CURLE_OK) {
        result.transportError = static_cast<int>(code);
        // The error buffer stays empty when libcurl has no details, and the code's general text
        // stands in. The password is masked before the text reaches the log or the caller.
        result.error = withoutSecret(*detail ? detail : curl_easy_strerror(code), settings.password);
        fnd::logf("Mail not sent through %@:%d: %@ (%d)", settings.host, settings.port, result.error, result.replyCode);
        return result;
    }
    // The relay has taken the message over; this says nothing about delivery to the mailboxes.
    result.sent = true;
    fnd::logf("Mail sent through %@:%d to %d recipient(s)", settings.host, settings.port, message.recipients().size());
    return result;
}

void SmtpClient::sendAsync(MailMessage message, std::function<void(const SmtpResult&)> answer) {
    // The settings are read here, on the caller's thread, so a later configuration change does not
    // affect a queued message. The lambda is mutable because it moves its message and answer out
    // when it runs.
    mailQueue().add(
        [message = std::move(message), settings = SmtpSettings::fromConfig(), answer = std::move(answer)]() mutable {
            SmtpResult result = send(std::move(message), settings);
            // The answer runs on the main run loop, not on the queue; an empty one is skipped, and
            // the log then holds the only trace of the outcome.
            fnd::RunLoop::main().post([answer = std::move(answer), result = std::move(result)] {
                if (answer) answer(result);
            });
        });
}

}  // namespace svc
