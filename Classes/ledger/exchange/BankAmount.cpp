#include "Classes/ledger/exchange/BankAmount.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxLength = 64;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The length of a blank at the start of the text: a space or tab, or the UTF-8 no-break space
// (U+00A0) and narrow no-break space (U+202F) that some banks put between thousands; 0 for none.
std::size_t blankAt(std::string_view text) {
    if (text.empty()) return 0;
    if (text[0] == ' ' || text[0] == '\t' || text[0] == '\r' || text[0] == '\n') return 1;
    if (text.starts_with("\xC2\xA0")) return 2;
    if (text.starts_with("\xE2\x80\xAF")) return 3;
    return 0;
}

std::size_t blankBefore(std::string_view text) {
    for (std::size_t length : {1, 2, 3})
        if (text.size() >= length && blankAt(text.substr(text.size() - length)) == length) return length;
    return 0;
}

std::string_view trimmed(std::string_view text) {
    while (std::size_t n = blankAt(text)) text.remove_prefix(n);
    while (std::size_t n = blankBefore(text)) text.remove_suffix(n);
    return text;
}

// Takes the one sign of the amount off the text: a leading "+" or "-", a trailing "-", or a
// trailing "DR" or "CR". False when the text carries more than one.
bool takeSign(std::string_view& text, bool& negative) {
    int signs = 0;
    negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
        ++signs;
    }
    if (!text.empty() && text.back() == '-') {
        negative = true;
        text.remove_suffix(1);
        ++signs;
    }
    if (text.size() >= 2) {
        const char a = asciiUpper(text[text.size() - 2]), b = asciiUpper(text.back());
        if ((a == 'D' || a == 'C') && b == 'R') {
            negative = a == 'D';
            text.remove_suffix(2);
            while (std::size_t n = blankBefore(text)) text.remove_suffix(n);
            ++signs;
        }
    }
    return signs <= 1;
}

// The digits of the amount split at its separators; every blank counts as ' '.
struct Groups {
    std::vector<std::string_view> digits;  // one more than separators
    std::vector<char> separators;
};

std::optional<Groups> groupsOf(std::string_view text) {
    Groups groups;
    std::size_t start = 0, at = 0;
    while (at < text.size()) {
        if (isDigit(text[at])) {
            ++at;
            continue;
        }
        char separator = text[at];
        std::size_t length = 1;
        if (const std::size_t blank = blankAt(text.substr(at))) {
            separator = ' ';
            length = blank;
        } else if (separator != '.' && separator != ',') {
            return std::nullopt;
        }
        groups.digits.push_back(text.substr(start, at - start));
        groups.separators.push_back(separator);
        at += length;
        start = at;
    }
    groups.digits.push_back(text.substr(start));
    return groups;
}

// Which separator, if any, is the decimal one: the last separator, when it is no blank and no
// other separator has its kind (then they all separate thousands). A lone comma followed by exactly three
// digits after a short whole part could be either and is refused.
std::optional<std::size_t> decimalSeparator(const Groups& g, bool& ambiguous) {
    ambiguous = false;
    if (g.separators.empty()) return std::nullopt;
    const std::size_t last = g.separators.size() - 1;
    const char kind = g.separators[last];
    if (kind == ' ') return std::nullopt;
    for (std::size_t i = 0; i < last; ++i)
        if (g.separators[i] == kind) return std::nullopt;
    if (last == 0 && kind == ',') {
        const std::string_view whole = g.digits[0], fraction = g.digits[1];
        ambiguous = fraction.size() == 3 && !whole.empty() && whole.size() <= 3 && whole[0] != '0';
    }
    return last;
}

// The whole part's groups: the first of one to three digits, each later one of exactly three, all
// separated by one kind of separator; a whole part without separators may be of any length.
bool wholeGroupsAreValid(const Groups& g, std::size_t wholeGroups) {
    if (wholeGroups == 1) return true;
    const char kind = g.separators[0];
    if (g.digits[0].empty() || g.digits[0].size() > 3) return false;
    for (std::size_t i = 1; i < wholeGroups; ++i)
        if (g.separators[i - 1] != kind || g.digits[i].size() != 3) return false;
    return true;
}

}  // namespace

std::optional<double> BankAmount::read(std::string_view text) {
    text = trimmed(text);
    if (text.empty() || text.size() > kMaxLength) return std::nullopt;
    bool negative = false;
    if (!takeSign(text, negative) || text.empty()) return std::nullopt;
    const auto groups = groupsOf(text);
    if (!groups) return std::nullopt;
    bool ambiguous = false;
    const auto decimal = decimalSeparator(*groups, ambiguous);
    if (ambiguous) return std::nullopt;
    const std::size_t wholeGroups = decimal ? *decimal + 1 : groups->digits.size();
    if (!wholeGroupsAreValid(*groups, wholeGroups)) return std::nullopt;

    std::string number = "0";  // a leading zero changes nothing and stands for a missing whole part
    for (std::size_t i = 0; i < wholeGroups; ++i) number += groups->digits[i];
    const std::string_view fraction = decimal ? groups->digits.back() : std::string_view();
    if (number.size() == 1 && fraction.empty()) return std::nullopt;
    number += '.';
    number += fraction.empty() ? std::string_view("0") : fraction;
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec != std::errc() || result.ptr != number.data() + number.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}
