#include "Classes/ledger/exchange/OFXTagSearch.h"

#include <algorithm>
#include <cctype>

#include "Classes/ledger/exchange/BankFileText.h"

namespace {

constexpr std::string_view kCDataOpen = "<![CDATA[";
constexpr std::string_view kCDataClose = "]]>";

OFXRange clamp(std::string_view text, OFXRange range) {
    const std::size_t end = std::min(range.end, text.size());
    return {std::min(range.begin, end), end};
}

bool equalsIgnoringCase(char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// Offset of the first "<tag>" in the range (ignoring case), or npos.
std::size_t findOpeningTag(std::string_view text, OFXRange range, std::string_view tag) {
    const std::size_t length = tag.size() + 2;
    for (std::size_t at = text.find('<', range.begin); at != std::string_view::npos && at + length <= range.end;
         at = text.find('<', at + 1)) {
        const std::string_view name = text.substr(at + 1, tag.size());
        if (text[at + 1 + tag.size()] == '>' && std::equal(name.begin(), name.end(), tag.begin(), equalsIgnoringCase))
            return at;
    }
    return std::string_view::npos;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trimmedTagText(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::string> OFXTagSearch::getElementValue(std::string_view text, OFXRange range, std::string_view tag) {
    range = clamp(text, range);
    const std::size_t open = findOpeningTag(text, range, tag);
    if (open == std::string_view::npos) return std::nullopt;
    std::size_t from = open + tag.size() + 2;
    while (from < range.end && isBlank(text[from])) ++from;
    const std::string_view rest = text.substr(from, range.end - from);
    std::string_view value = rest.substr(0, rest.find('<'));
    if (rest.starts_with(kCDataOpen)) {
        const std::string_view contents = rest.substr(kCDataOpen.size());
        value = contents.substr(0, contents.find(kCDataClose));
    }
    const std::string cleaned = BankFileText::withoutControlCharacters(value);
    return std::string(trimmedTagText(cleaned));
}

std::optional<OFXRange> OFXTagSearch::getAggregate(std::string_view text, OFXRange range, std::string_view tag) {
    range = clamp(text, range);
    const std::size_t open = findOpeningTag(text, range, tag);
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t contents = open + tag.size() + 2;
    const std::string closing = "</" + std::string(tag) + ">";
    const std::size_t close = text.substr(0, range.end).find(closing, contents);
    if (close == std::string_view::npos) return std::nullopt;
    return OFXRange{contents, close};
}
