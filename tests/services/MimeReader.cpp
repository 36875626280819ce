/*
 * Turns the text of a mail message into a tree of MimeEntity values. readMime() cuts the head from
 * the body at the first blank line and stores the unfolded headers under lower-case names; the
 * content type then decides whether the body is split at its boundary, with readMime() called
 * again for each part, or decoded as one piece. Headers stay encoded in the map, and words, quotes
 * and percent escapes are decoded when decodedHeader() or parameter() is called. Broken Base64 or
 * quoted-printable leaves a visible marker in the result, so a comparison in a test fails with a
 * hint.
 */
#include "services/MimeReader.h"

#include <algorithm>
#include <cctype>

#include "Platform/foundation/Base64.h"

namespace testenv {
namespace {

std::string lower(std::string text) {
    // The unsigned parameter keeps bytes above 0x7F from reaching tolower as negative numbers,
    // which it does not allow.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Strips blanks and tabs but no line breaks; a text of nothing else becomes empty.
std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Gives -1 for anything but a hex digit, which lets the decoders test both digits before they use
// them.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string base64Decoded(std::string text) {
    // Encoded bodies are broken into lines, and the breaks are no part of the Base64 data, so they
    // go before decoding.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
    const auto bytes = fnd::Base64::decode(text);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<bad base64>";
}

// Reads "=C3=A4" as the two bytes of "ä". A "=" that starts neither a line break nor two hex
// digits becomes the marker, and the characters after it are read as usual.
std::string quotedPrintableDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
        } else if (text.compare(i + 1, 2, "\r\n") == 0) {
            i += 2;  // soft line break
        } else if (i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += "<bad qp>";
        }
    }
    return out;
}

// Unlike the quoted-printable decoder, copies a "%" without two hex digits as it stands.
std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Encoded words ("=?UTF-8?B?...?=") decoded; the space between two of them goes away.
std::string wordsDecoded(const std::string& value) {
    std::string out;
    std::size_t i = 0;
    bool lastWasWord = false;
    while (i < value.size()) {
        const auto start = value.find("=?", i);
        if (start == std::string::npos) {
            out += value.substr(i);
            break;
        }
        const std::string between = value.substr(i, start - i);
        // The text between starts right after the previous word, as i was set past its "?=", so
        // the flag never needs clearing. "=?UTF-8?B?QQ==?= =?UTF-8?B?Qg==?=" gives "AB", while
        // blanks before the first word stay.
        if (!(lastWasWord && trim(between).empty())) out += between;
        const auto q1 = value.find('?', start + 2);
        const auto q2 = value.find('?', q1 + 1);
        // Searching after q2 matters when the payload itself starts with "=": the "?=" formed
        // there is not the end of the word.
        const auto end = value.find("?=", q2 + 1);
        // All three need the test: after a failed search, npos + 1 wraps to 0 and the next search
        // may find something near the start of the value.
        if (q1 == std::string::npos || q2 == std::string::npos || end == std::string::npos) {
            out += value.substr(start);
            break;
        }
        const std::string encoding = lower(value.substr(q1 + 1, q2 - q1 - 1));
        const std::string payload = value.substr(q2 + 1, end - q2 - 1);
        out += encoding == "b" ? base64Decoded(payload) : quotedPrintableDecoded(payload);
        lastWasWord = true;
        i = end + 2;
    }
    return out;
}

std::string unquoted(std::string value) {
    value = trim(value);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        std::string out;
        for (std::size_t i = 1; i + 1 < value.size(); ++i) {
            // A backslash is dropped and the character after it kept, unless that character is the
            // closing quote.
            if (value[i] == '\\' && i + 2 < value.size()) ++i;
            out += value[i];
        }
        return out;
    }
    return value;
}

// In "--b\r\nA\r\n--b--" the part starts at 5, the next delimiter is found at 6 and the part is
// "A": the line break before a delimiter belongs to the delimiter. The "--" after the second one
// ends the loop, and a part with no delimiter after it is left out.
std::vector<std::string> splitParts(const std::string& body, const std::string& boundary) {
    std::vector<std::string> parts;
    const std::string delimiter = "--" + boundary;
    auto at = body.find(delimiter);
    while (at != std::string::npos) {
        const auto start = body.find("\r\n", at) + 2;
        if (body.compare(at + delimiter.size(), 2, "--") == 0) break;
        const auto next = body.find("\r\n" + delimiter, start);
        if (next == std::string::npos) break;
        parts.push_back(body.substr(start, next - start));
        at = next + 2;
    }
    return parts;
}

}  // namespace

std::string MimeEntity::header(const std::string& name) const {
    const auto it = headers.find(lower(name));
    return it == headers.end() ? std::string() : it->second;
}

std::string MimeEntity::decodedHeader(const std::string& name) const { return wordsDecoded(header(name)); }

std::string MimeEntity::mediaType() const {
    return lower(trim(header("content-type").substr(0, header("content-type").find(';'))));
}

// The parameter name must be given in lower case, since only the names in the header are lowered
// here.
std::string MimeEntity::parameter(const std::string& headerName, const std::string& parameterName) const {
    const std::string value = header(headerName);
    std::size_t at = value.find(';');
    while (at != std::string::npos) {
        const auto next = value.find(';', at + 1);
        const std::string item =
            trim(value.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        const auto eq = item.find('=');
        const std::string name = lower(trim(item.substr(0, eq)));
        if (name == parameterName) return wordsDecoded(unquoted(item.substr(eq + 1)));
        if (name == parameterName + "*") {
            const std::string raw = trim(item.substr(eq + 1));
            // In the extended form, such as UTF-8''M%C3%A4rz, the value starts after the two
            // quotes; charset and language before them are skipped.
            return percentDecoded(raw.substr(raw.find("''") + 2));
        }
        at = next;
    }
    return {};
}

MimeEntity readMime(const std::string& text) {
    MimeEntity entity;
    const auto headerEnd = text.find("\r\n\r\n");
    const std::string head = text.substr(0, headerEnd);
    const std::string rawBody = headerEnd == std::string::npos ? "" : text.substr(headerEnd + 4);
    std::string name;
    for (std::size_t pos = 0; pos < head.size();) {
        auto end = head.find("\r\n", pos);
        // The last header has no line break, as the cut was made in front of it; pos then lands
        // past the end and the loop stops.
        if (end == std::string::npos) end = head.size();
        const std::string line = head.substr(pos, end - pos);
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            // The name outlives the loop step, so a folded line goes to the header read last.
            entity.headers[name] += line;  // unfolding takes out the line break only
        } else {
            name = lower(line.substr(0, line.find(':')));
            entity.headers[name] = trim(line.substr(line.find(':') + 1));
        }
        pos = end + 2;
    }
    if (entity.mediaType().rfind("multipart/", 0) == 0) {
        for (const auto& part : splitParts(rawBody, entity.parameter("content-type", "boundary")))
            entity.parts.push_back(readMime(part));
        // A multipart entity keeps its own body empty; the content is in its parts.
        return entity;
    }
    const std::string encoding = lower(entity.header("content-transfer-encoding"));
    entity.body = encoding == "base64"             ? base64Decoded(rawBody)
                  : encoding == "quoted-printable" ? quotedPrintableDecoded(rawBody)
                                                   : rawBody;
    return entity;
}

}  // namespace testenv
