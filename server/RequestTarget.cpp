/*
 * Takes a request target apart into decoded path segments and query values, refusing the whole
 * target when one piece is malformed. The raw text is cut at '?', '/', '&' and '=' first and each
 * piece is decoded afterwards, so an escaped separator stays data inside its piece. Decoding ends
 * in the UTF-8 check, which segments, names and values therefore all pass.
 */
#include "server/RequestTarget.h"

#include <cstdint>

namespace relay {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Empty parts are kept: "a//b" gives "a", "" and "b", and an empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

}  // namespace

std::optional<std::string> RequestTarget::percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both hex digits must lie inside the text: "%4" is refused, while "%41" becomes 4 * 16 +
        // 1 = 65, an 'A'.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Checked on the decoded bytes, since one character may be spread over several escapes, as in
    // "%C3%A9".
    if (out.find('\0') != std::string::npos || !isUtf8(out)) return std::nullopt;
    return out;
}

bool RequestTarget::isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its absent bytes would be
        // read.
        if (i + static_cast<std::size_t>(extra) >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points beyond U+10FFFF are not UTF-8.
        static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // The bytes C0 AF would give 0x2F, below the 0x80 that a two-byte form must reach, so they
        // are refused.
        if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

std::optional<RequestTarget> RequestTarget::parse(std::string_view target) {
    if (target.empty() || target.front() != '/') return std::nullopt;
    RequestTarget result;
    const std::size_t mark = target.find('?');
    const std::string_view path = target.substr(0, mark);
    result.path_ = std::string(path);

    std::vector<std::string_view> raw = split(path.substr(1), '/');
    std::size_t first = 0;
    while (first < raw.size() && raw[first].empty()) ++first;
    // Only the last empty part is taken off: "/a/b/" gives a, b and the flag, while "/a//" keeps
    // an empty segment after a. A bare "/" has neither segments nor the flag.
    if (first < raw.size() && raw.size() > first + 1 && raw.back().empty()) {
        result.trailingSlash_ = true;
        raw.pop_back();
    }
    for (std::size_t i = first; i < raw.size(); ++i) {
        auto segment = percentDecode(raw[i]);
        if (!segment) return std::nullopt;
        result.segments_.push_back(std::move(*segment));
    }

    if (mark == std::string_view::npos) return result;
    for (std::string_view pair : split(target.substr(mark + 1), '&')) {
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        auto name = percentDecode(pair.substr(0, eq));
        // A name without "=" gets an empty value, so it still counts as present.
        auto value = percentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        if (!name || !value) return std::nullopt;
        // emplace keeps the first value of a repeated name: "a=1&a=2" yields 1.
        result.query_.emplace(std::move(*name), std::move(*value));
    }
    return result;
}

std::optional<std::string> RequestTarget::query(const std::string& name) const {
    const auto it = query_.find(name);
    if (it == query_.end()) return std::nullopt;
    return it->second;
}

}  // namespace relay
