#include "Classes/ledger/exchange/OFXTagSearch.h"

#include <algorithm>

#include "Classes/ledger/exchange/BankFileText.h"

namespace {

constexpr std::string_view kCDataOpen = "<![CDATA[";
constexpr std::string_view kCDataClose = "]]>";

OFXRange clamp(std::string_view text, OFXRange range) {
    const std::size_t end = std::min(range.end, text.size());
    return {std::min(range.begin, end), end};
}

// Tag names are ASCII: compared without asking the locale, which may fold letters otherwise.
char upperTagLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalsIgnoringCase(char a, char b) { return upperTagLetter(a) == upperTagLetter(b); }

// Whether "<tag>" (ignoring case) stands at the "<" at `at`, which leaves room for it in the range.
bool opensTag(std::string_view text, std::size_t at, std::string_view tag) {
    const std::string_view name = text.substr(at + 1, tag.size());
    return text[at + 1 + tag.size()] == '>' && std::equal(name.begin(), name.end(), tag.begin(), equalsIgnoringCase);
}

// Offset of the first "<tag>" in the range (ignoring case), or npos.
std::size_t findOpeningTag(std::string_view text, OFXRange range, std::string_view tag) {
    const std::size_t length = tag.size() + 2;
    for (std::size_t at = text.find('<', range.begin); at != std::string_view::npos && at + length <= range.end;
         at = text.find('<', at + 1))
        if (opensTag(text, at, tag)) return at;
    return std::string_view::npos;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trimmedTagText(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The value of the element whose tag of `tagSize` letters opens at `open`: the text up to the next
// "<" or the range's end, or a CDATA section's contents, trimmed, and cleaned as it is copied (a
// control character that stood at an end may have hidden blanks behind it).
std::string valueOfElement(std::string_view text, OFXRange range, std::size_t open, std::size_t tagSize) {
    std::size_t from = open + tagSize + 2;
    while (from < range.end && isBlank(text[from])) ++from;
    const std::string_view rest = text.substr(from, range.end - from);
    std::string_view value = rest.substr(0, rest.find('<'));
    if (rest.starts_with(kCDataOpen)) {
        const std::string_view contents = rest.substr(kCDataOpen.size());
        value = contents.substr(0, contents.find(kCDataClose));
    }
    std::string cleaned(trimmedTagText(value));
    if (BankFileText::removeControlCharacters(cleaned)) cleaned = trimmedTagText(cleaned);
    return cleaned;
}

}  // namespace

std::optional<std::string> OFXTagSearch::getElementValue(std::string_view text, OFXRange range, std::string_view tag) {
    range = clamp(text, range);
    const std::size_t open = findOpeningTag(text, range, tag);
    if (open == std::string_view::npos) return std::nullopt;
    return valueOfElement(text, range, open, tag.size());
}

std::vector<std::optional<std::string>> OFXTagSearch::getElementValues(std::string_view text, OFXRange range,
                                                                       std::initializer_list<std::string_view> tags) {
    range = clamp(text, range);
    std::vector<std::optional<std::string>> values(tags.size());
    std::size_t longest = 0;
    for (std::string_view tag : tags) longest = std::max(longest, tag.size());
    std::size_t missing = tags.size();
    for (std::size_t at = text.find('<', range.begin); missing > 0 && at < range.end; at = text.find('<', at + 1)) {
        // The tag's name runs to the first ">"; one longer than every tag asked for is none of them.
        const std::string_view head = text.substr(at + 1, std::min(longest + 1, range.end - at - 1));
        const std::string_view name = head.substr(0, head.find('>'));
        if (name.size() == head.size()) continue;
        auto value = values.begin();
        for (std::string_view tag : tags) {
            if (!*value && tag.size() == name.size() &&
                std::equal(name.begin(), name.end(), tag.begin(), equalsIgnoringCase)) {
                *value = valueOfElement(text, range, at, tag.size());
                --missing;
            }
            ++value;
        }
    }
    return values;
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
