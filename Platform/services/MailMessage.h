#pragma once
// One e-mail message and its text on the wire (RFC 5322 with MIME): a plain and/or an HTML body
// and attachments with their content types and file names. Header texts may hold any UTF-8 (they
// are sent as encoded words); a line break or NUL in a header value, a malformed address or
// content type is refused, so that no caller's text can add a header of its own. Bodies travel
// as quoted-printable UTF-8 and attachments as Base64, so every line stays within SMTP's limit.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace svc {

struct MailAddress {
    std::string address;      // "local@domain", ASCII
    std::string displayName;  // optional
};

struct MailAttachment {
    std::string fileName;     // what the recipient sees; at most 255 bytes
    std::string contentType;  // "type/subtype"
    // Further Content-Type parameters ("x-unix-mode", "0644"); printable ASCII only.
    std::vector<std::pair<std::string, std::string>> parameters;
    std::string bytes;
};

struct MailMessage {
    MailAddress from;  // an empty address takes the relay's sender (SmtpClient)
    std::vector<MailAddress> to;
    std::vector<MailAddress> cc;
    std::vector<MailAddress> replyTo;
    std::string subject;
    std::string plainBody;  // empty: no plain part
    std::string htmlBody;   // empty: no HTML part
    std::vector<MailAttachment> attachments;

    struct Rendered {
        std::string text;   // CR LF line ends; empty when refused
        std::string error;  // why it was refused; empty on success
        bool ok() const noexcept { return error.empty(); }
    };
    // The message as sent, dated by the process clock.
    Rendered render() const;
    // The envelope's recipients: every address of `to` and `cc`.
    std::vector<std::string> recipients() const;

    // Whether the text is an address this builder accepts.
    static bool isValidAddress(const std::string& address);
    // The text with every line end (CR LF, LF or CR) written as CR LF.
    static std::string crlfLineEnds(std::string_view text);
};

}  // namespace svc
