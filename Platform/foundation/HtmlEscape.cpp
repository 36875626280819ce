/*
 * Escapes text in one pass for two places in a page: HTML text or attribute values, and JavaScript
 * string literals. The two forms are not interchangeable, because a script element does not decode
 * character references and HTML gives no meaning to backslash escapes. The caller supplies the
 * surrounding quotes.
 */
#include "Platform/foundation/HtmlEscape.h"

#include <cstdio>

namespace fnd {

std::string HtmlEscape::text(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // Each input character is looked at once, so the ampersand of an inserted reference is not
    // escaped again. Text that already holds "&amp;" becomes "&amp;amp;".
    for (char ch : s) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += ch;
        }
    }
    return out;
}

std::string HtmlEscape::scriptString(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Where char is signed, UTF-8 bytes would be negative and pass the "below 0x20" test
        // further down.
        const auto ch = static_cast<unsigned char>(s[i]);
        // U+2028 and U+2029 (E2 80 A8, E2 80 A9) end a line in older script engines.
        if (ch == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // Together with the loop's own increment this passes all three bytes.
            i += 2;
            continue;
        }
        switch (ch) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\'':
                out += "\\'";
                break;
            case '`':
                out += "\\x60";
                break;
            case '$':
                out += "\\x24";
                break;  // no ${...} in a back-tick string
            case '<':
                out += "\\x3C";
                break;
            case '>':
                out += "\\x3E";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (ch < 0x20 || ch == 0x7F) {
                    // Holds four characters and the NUL. Two digits are always written, as \x
                    // takes exactly two, so a hex digit that follows in the text stays separate.
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02X", ch);
                    out += buf;
                } else {
                    out += static_cast<char>(ch);
                }
        }
    }
    return out;
}

}  // namespace fnd
