/*
 * Walks text one UTF-8 sequence at a time to escape what must not reach a log line, and tests text
 * for control characters. printable asks sequenceLength what stands at the front, removes it, and
 * appends either the sequence itself or its escape.
 */
#include "server/LogText.h"

#include <cstdint>

#include "server/RequestTarget.h"

namespace relay {
namespace {

void appendHex(std::string& out, const char* prefix, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += prefix;
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

// The length of the valid UTF-8 sequence at the start of the text, 0 when there is none.
std::size_t sequenceLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    // The lead byte's high bits give the length: 0xC3 gives 2, while a lone continuation byte such
    // as 0x80 gives 0.
    const std::size_t length = lead < 0x80             ? 1
                               : (lead & 0xE0) == 0xC0 ? 2
                               : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0 ? 4
                                                       : 0;
    // A sequence cut off by the end of the text counts as none, so its bytes are escaped one by
    // one.
    if (length == 0 || length > text.size()) return 0;
    return RequestTarget::isUtf8(text.substr(0, length)) ? length : 0;
}

bool isC1(std::string_view sequence) {
    return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
           static_cast<unsigned char>(sequence[1]) < 0xA0;
}

}  // namespace

std::string LogText::printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = sequenceLength(text);
        const auto first = static_cast<unsigned char>(text[0]);
        if (length == 0) {
            appendHex(out, "\\x", first);
            text.remove_prefix(1);
            continue;
        }
        const std::string_view sequence = text.substr(0, length);
        text.remove_prefix(length);
        // Doubled so that a backslash and an n in the input cannot be mistaken for an escaped line
        // break.
        if (first == '\\') {
            out += "\\\\";
        } else if (first == '\n') {
            out += "\\n";
        } else if (first == '\r') {
            out += "\\r";
        } else if (first == '\t') {
            out += "\\t";
        } else if (first < 0x20 || first == 0x7F) {
            appendHex(out, "\\x", first);
        } else if (isC1(sequence)) {
            appendHex(out, "\\u00", static_cast<unsigned char>(sequence[1]));  // U+0080 to U+009F
        } else {
            out += sequence;
        }
    }
    return out;
}

bool LogText::hasControl(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return true;
        // In valid UTF-8 0xC2 occurs only as a lead byte, so looking at single bytes is enough
        // here.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return true;
    }
    return false;
}

}  // namespace relay
