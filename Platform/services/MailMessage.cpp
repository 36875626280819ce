/*
 * Turns a message's fields into the text of an Internet mail: headers, a blank line and a MIME
 * body. Rendering first checks everything that will be written into headers, and the helpers below
 * rely on that check, since several of them insert addresses, types and parameter names as they
 * stand. The body is then built from the inside out: text parts, an "alternative" pair when both
 * forms exist, and a "mixed" wrapper when there are attachments. Each part carries its own
 * headers, so the outermost part also supplies the last headers of the message.
 */
#include "Platform/services/MailMessage.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <string_view>

#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Clock.h"

namespace svc {
namespace {

constexpr std::size_t kMaxFileName = 255;
constexpr std::size_t kMaxPlainHeaderText = 900;  // with its name, well inside the 998-byte line limit
constexpr std::size_t kEncodedWordBytes = 39;     // 52 Base64 characters: a word and its header name fit 76
constexpr std::size_t kQuotedPrintableLine = 75;  // and the soft break's "=" makes 76
constexpr std::size_t kBase64Line = 76;

bool isPrintableAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

// The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
bool hasLineBreakOrNul(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos; }

// Also decides what stays unescaped in an extended parameter, so "%", "*" and "'" must stay out of
// the set: they have a meaning of their own there.
bool isTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$&^_.+-").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar); }

bool isContentType(std::string_view text) {
    const auto slash = text.find('/');
    return slash != text.npos && isToken(text.substr(0, slash)) && isToken(text.substr(slash + 1));
}

std::string hexDigits(unsigned char c) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[c >> 4], kDigits[c & 0xf]};
}

std::string hexByte(unsigned char c, char prefix) { return prefix + hexDigits(c); }

// Gives two digits for each byte, so 16 bytes make 32 characters.
std::string randomHex(std::size_t bytes) {
    std::random_device device;
    std::string hex;
    for (std::size_t i = 0; i < bytes; ++i) hex += hexDigits(static_cast<unsigned char>(device() & 0xff));
    return hex;
}

// Pieces of at most `limit` bytes that never cut a UTF-8 character in two.
std::vector<std::string_view> utf8Pieces(std::string_view text, std::size_t limit) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(start + limit, text.size());
        // Steps back while the byte after the cut is a continuation byte (10xxxxxx). With a limit
        // of 39, 38 ASCII letters followed by a two-byte character give a first piece of 38 bytes.
        std::size_t cut = end;
        while (cut < text.size() && cut > start && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
        // A run of nothing but continuation bytes would move the cut back to the start; the full
        // length is then kept, so that the loop advances.
        if (cut > start) end = cut;
        pieces.push_back(text.substr(start, end - start));
        start = end;
    }
    return pieces;
}

// A full piece of 39 bytes gives 10 + 52 + 2 = 64 characters. Words are folded onto lines of their
// own, and mail readers drop the white space between neighbouring words, so the text joins up
// again.
std::string encodedWords(std::string_view text) {
    std::string words;
    for (auto piece : utf8Pieces(text, kEncodedWordBytes))
        words += (words.empty() ? "" : "\r\n ") + ("=?UTF-8?B?" + fnd::Base64::encode(piece) + "?=");
    return words;
}

// Plain text holding "=?" is encoded too, or a reader could take it for an encoded word.
bool needsEncoding(std::string_view text, std::size_t limit) {
    return !isPrintableAscii(text) || text.find("=?") != text.npos || text.size() > limit;
}

std::string headerText(std::string_view text) {
    return needsEncoding(text, kMaxPlainHeaderText) ? encodedWords(text) : std::string(text);
}

std::string mimeQuoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Encoded words are not recognised inside quotes, so an encoded name stands unquoted. A plain name
// of 200 characters grows to at most 402 with escapes and quotes, which with an address of 254
// stays well inside the 998-byte line limit.
std::string mailbox(const MailAddress& a) {
    if (a.displayName.empty()) return a.address;
    if (needsEncoding(a.displayName, 200)) return encodedWords(a.displayName) + "\r\n <" + a.address + ">";
    return mimeQuoted(a.displayName) + " <" + a.address + ">";
}

// An empty list gives no header at all, so Cc and Reply-To vanish when unused. Each further
// mailbox starts a folded line, which keeps long lists within the line limit.
std::string addressHeader(const char* name, const std::vector<MailAddress>& list) {
    if (list.empty()) return {};
    std::string line = std::string(name) + ": ";
    for (std::size_t i = 0; i < list.size(); ++i) line += (i ? ",\r\n " : "") + mailbox(list[i]);
    return line + "\r\n";
}

// The names come from fixed English tables because mail dates must not follow the locale; the time
// is UTC to match "+0000".
std::string dateHeader() {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = static_cast<std::time_t>(fnd::Clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "Date: %s, %02d %s %04d %02d:%02d:%02d +0000\r\n", kDays[utc.tm_wday], utc.tm_mday,
                  kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

std::string quotedPrintable(std::string_view body) {
    // After this every CR is followed by LF, which the loop relies on when it skips the second
    // byte.
    const std::string lines = MailMessage::crlfLineEnds(body);
    std::string out;
    std::size_t column = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(lines[i]);
        if (c == '\r') {  // always the start of CR LF here
            out += "\r\n";
            column = 0;
            ++i;
            continue;
        }
        // A space or tab at the end of a line is written as "=20" or "=09", since mail systems may
        // strip trailing white space.
        const bool endsLine = i + 1 == lines.size() || lines[i + 1] == '\r';
        bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !endsLine);
        if (c == '.' && column == 0) literal = false;  // no line may start with a dot
        const std::string piece = literal ? std::string(1, static_cast<char>(c)) : hexByte(c, '=');
        // The break comes before the whole piece, so an escape is not split: at column 72 "=C3"
        // still fits (75), at column 73 it moves to the next line.
        if (column + piece.size() > kQuotedPrintableLine) {
            out += "=\r\n";
            column = 0;
        }
        out += piece;
        column += piece.size();
    }
    return out;
}

// A line of 76 characters carries 57 bytes. The last line ends in CR LF too, and empty input gives
// no line.
std::string base64Lines(std::string_view bytes) {
    const std::string text = fnd::Base64::encode(bytes);
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += kBase64Line) out += text.substr(i, kBase64Line) + "\r\n";
    return out;
}

// A Content-Type or Content-Disposition parameter; text beyond plain ASCII is written as UTF-8
// with percent escapes, the extended form that mail readers decode.
std::string parameter(std::string_view name, std::string_view value) {
    if (isPrintableAscii(value)) return ";\r\n\t" + std::string(name) + "=" + mimeQuoted(value);
    // The form is charset, language (left empty), value: "é" becomes utf-8''%C3%A9. A file name of
    // 255 bytes grows to at most 765 characters, still within the line limit.
    std::string encoded = "utf-8''";
    for (char c : value) {
        if (isTokenChar(c))
            encoded += c;
        else
            encoded += hexByte(static_cast<unsigned char>(c), '%');
    }
    return ";\r\n\t" + std::string(name) + "*=" + encoded;
}

// The body is labelled UTF-8 without conversion, so callers must supply UTF-8.
std::string textEntity(const char* subtype, std::string_view body) {
    return std::string("Content-Type: text/") + subtype +
           "; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" + quotedPrintable(body);
}

// The content type and the parameter names go in unquoted, which is why refusal() insists on
// tokens. The file name is given twice, as "name" and "filename", because some readers look at
// only one of them.
std::string attachmentEntity(const MailAttachment& a) {
    std::string type = "Content-Type: " + a.contentType;
    for (const auto& [name, value] : a.parameters) type += parameter(name, value);
    type += parameter("name", a.fileName);
    return type + "\r\nContent-Disposition: attachment" + parameter("filename", a.fileName) +
           "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64Lines(a.bytes);
}

std::string multipartEntity(const char* kind, const std::vector<std::string>& parts) {
    // "=_" cannot occur in the encoded bodies: quoted-printable follows "=" with a hexadecimal
    // digit or a line break, and Base64 has no "_". The random part tells nested multiparts apart.
    const std::string boundary = "=_brivane_" + randomHex(16);
    std::string out = std::string("Content-Type: multipart/") + kind + ";\r\n\tboundary=\"" + boundary + "\"\r\n\r\n";
    // The line break after a part belongs to the next delimiter, not to the part's content.
    for (const auto& part : parts) out += "--" + boundary + "\r\n" + part + "\r\n";
    return out + "--" + boundary + "--\r\n";
}

std::string bodyEntity(const MailMessage& m) {
    // Plain text comes first because readers show the last alternative they can display.
    if (!m.plainBody.empty() && !m.htmlBody.empty())
        return multipartEntity("alternative", {textEntity("plain", m.plainBody), textEntity("html", m.htmlBody)});
    if (!m.htmlBody.empty()) return textEntity("html", m.htmlBody);
    // Also reached when both bodies are empty, which gives an empty text part and not an error.
    return textEntity("plain", m.plainBody);
}

std::string messageEntity(const MailMessage& m) {
    // Without attachments the body itself is the outermost part, with no "mixed" wrapper.
    if (m.attachments.empty()) return bodyEntity(m);
    std::vector<std::string> parts{bodyEntity(m)};
    for (const auto& a : m.attachments) parts.push_back(attachmentEntity(a));
    return multipartEntity("mixed", parts);
}

// Why the message cannot be sent as it stands; empty when it can.
std::string refusal(const MailMessage& m) {
    if (!MailMessage::isValidAddress(m.from.address)) return "The sender's address is not valid.";
    // Cc recipients alone are not enough; Cc and Reply-To may be empty, but their addresses are
    // checked like the others.
    if (m.to.empty()) return "The message has no recipient.";
    for (const auto* list : {&m.to, &m.cc, &m.replyTo})
        for (const auto& a : *list)
            if (!MailMessage::isValidAddress(a.address)) return "A recipient's address is not valid.";
    // A line break in one of these texts would end its header and let the rest be read as another
    // header.
    std::vector<std::string_view> texts{m.subject, m.from.displayName};
    for (const auto* list : {&m.to, &m.cc, &m.replyTo})
        for (const auto& a : *list) texts.push_back(a.displayName);
    for (auto text : texts)
        if (hasLineBreakOrNul(text)) return "A header of the message holds a line break.";
    for (const auto& a : m.attachments) {
        if (a.fileName.empty() || a.fileName.size() > kMaxFileName || hasLineBreakOrNul(a.fileName))
            return "An attachment's file name is empty, too long or holds a line break.";
        if (!isContentType(a.contentType)) return "An attachment's content type is not valid.";
        for (const auto& [name, value] : a.parameters)
            if (!isToken(name) || !isPrintableAscii(value)) return "An attachment's content type is not valid.";
    }
    return {};
}

std::string domainOf(const std::string& address) { return address.substr(address.find('@') + 1); }

}  // namespace

bool MailMessage::isValidAddress(const std::string& address) {
    static constexpr std::string_view kLocalExtras = "!#$%&'*+-/=?^_`{|}~.";
    const auto at = address.find('@');
    // Leaves both sides of the "@" non-empty, which the front() and back() calls below need.
    if (address.size() > 254 || at == 0 || at == address.npos || at + 1 >= address.size() ||
        address.find('@', at + 1) != address.npos)
        return false;
    const auto alnum = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    const std::string_view local(address.data(), at);
    const std::string_view domain(address.data() + at + 1, address.size() - at - 1);
    // Spaces, angle brackets, commas and control characters are all refused, so an address can be
    // written between "<" and ">" without quoting. Non-ASCII addresses are refused as well.
    return std::all_of(local.begin(), local.end(),
                       [&](char c) { return alnum(c) || kLocalExtras.find(c) != kLocalExtras.npos; }) &&
           std::all_of(domain.begin(), domain.end(), [&](char c) { return alnum(c) || c == '-' || c == '.'; }) &&
           domain.front() != '.' && domain.back() != '.' && local.front() != '.' && local.back() != '.';
}

MailMessage::Rendered MailMessage::render() const {
    // A refusal returns empty text with the reason; success returns the text with an empty reason.
    if (std::string why = refusal(*this); !why.empty()) return {{}, why};
    std::string text = dateHeader();
    text += addressHeader("From", {from});
    text += addressHeader("To", to);
    text += addressHeader("Cc", cc);
    text += addressHeader("Reply-To", replyTo);
    text += "Subject: " + headerText(subject) + "\r\n";
    text += "Message-ID: <" + randomHex(16) + "@" + domainOf(from.address) + ">\r\n";
    text += "MIME-Version: 1.0\r\n";
    // This part begins with its own Content-Type header and closes the header block with a blank
    // line, so a new message header has to be added above it.
    text += messageEntity(*this);
    return {text, {}};
}

// CR LF, a lone CR and a lone LF each become one CR LF: "a\r\nb\nc" gives "a\r\nb\r\nc". Taking
// the pair together keeps it from turning into two breaks.
std::string MailMessage::crlfLineEnds(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

// To comes before Cc, and an address in both appears twice. Reply-To is left out, as it names
// where answers go and not who gets the message.
std::vector<std::string> MailMessage::recipients() const {
    std::vector<std::string> addresses;
    for (const auto* list : {&to, &cc})
        for (const auto& a : *list) addresses.push_back(a.address);
    return addresses;
}

}  // namespace svc
