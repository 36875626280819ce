/*
 * Reads dotted version text into a zero-filled array and judges another version's text through the
 * same parser.
 */
#include "server/AppVersion.h"

#include <charconv>

namespace relay {

std::optional<AppVersion> AppVersion::parse(std::string_view text) {
    AppVersion version;
    version.text_ = std::string(text);
    std::size_t count = 0;
    std::string_view rest = text;
    while (true) {
        const std::size_t dot = rest.find('.');
        const std::string_view part = rest.substr(0, dot);
        // Tested before the store, so a fifth part cannot overrun the array; "1." fails on its
        // empty last part.
        if (count == version.numbers_.size() || part.empty() || part.size() > 9) return std::nullopt;
        long n = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
        // from_chars stops without error at a non-digit, so only the end check refuses "3b".
        if (ec != std::errc() || end != part.data() + part.size() || n < 0) return std::nullopt;
        version.numbers_[count++] = n;
        if (dot == std::string_view::npos) return version;
        rest.remove_prefix(dot + 1);
    }
}

// Dereferenced unchecked, so the constant must stay parseable.
AppVersion AppVersion::firstKeepingBooksEqual() { return *parse(kFirstKeepingBooksEqual); }

bool AppVersion::above(std::string_view version) const {
    const auto other = parse(version);
    // 1.1 is above "1.0.9" but not above "1.1.0".
    return !other || *other < *this;
}

}  // namespace relay
