#include "Classes/ledger/exchange/BankAmount.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>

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

// The digits of the amount split at its separators; every blank counts as ' '. A text of at most
// kMaxLength bytes has at most as many separators, so the groups fit in place, as offsets.
struct Groups {
    std::string_view text;
    std::array<std::uint8_t, kMaxLength + 1> begin, end;  // of each group of digits: one more than separators
    std::array<char, kMaxLength> separators;
    std::size_t count = 0;  // of separators

    std::string_view digits(std::size_t group) const { return text.substr(begin[group], end[group] - begin[group]); }
};

std::optional<Groups> groupsOf(std::string_view text) {
    Groups groups;
    groups.text = text;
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
        groups.begin[groups.count] = static_cast<std::uint8_t>(start);
        groups.end[groups.count] = static_cast<std::uint8_t>(at);
        groups.separators[groups.count++] = separator;
        at += length;
        start = at;
    }
    groups.begin[groups.count] = static_cast<std::uint8_t>(start);
    groups.end[groups.count] = static_cast<std::uint8_t>(text.size());
    return groups;
}

// The whole part's groups: the first of one to three digits, not beginning with 0, each later one of
// exactly three, all separated by one kind of separator; a whole part without separators may be of
// any length.
bool wholeGroupsAreValid(const Groups& g, std::size_t wholeGroups) {
    if (wholeGroups == 1) return true;
    const char kind = g.separators[0];
    const std::string_view first = g.digits(0);
    if (first.empty() || first.size() > 3 || first[0] == '0') return false;
    for (std::size_t i = 1; i < wholeGroups; ++i)
        if (g.separators[i - 1] != kind || g.digits(i).size() != 3) return false;
    return true;
}

// How many groups make the whole part when `decimal` is the decimal sign, or nothing when the
// groups do not read so: the sign may stand once, as the last separator; every other separator
// separates thousands; some digit must stand.
std::optional<std::size_t> wholeGroupsWith(const Groups& g, char decimal) {
    std::optional<std::size_t> decimalAt;
    for (std::size_t i = 0; i < g.count; ++i) {
        if (g.separators[i] != decimal) continue;
        if (decimalAt) return std::nullopt;
        decimalAt = i;
    }
    if (decimalAt && *decimalAt + 1 != g.count) return std::nullopt;
    const std::size_t wholeGroups = decimalAt ? *decimalAt + 1 : g.count + 1;
    if (!wholeGroupsAreValid(g, wholeGroups)) return std::nullopt;
    if (g.text.find_first_of("0123456789") == std::string_view::npos) return std::nullopt;
    return wholeGroups;
}

// The figure of the groups when `decimal` is the decimal sign.
std::optional<BankAmount::Figure> figureWith(const Groups& g, bool negative, char decimal) {
    const auto wholeGroups = wholeGroupsWith(g, decimal);
    if (!wholeGroups) return std::nullopt;
    BankAmount::Figure figure;
    for (std::size_t i = 0; i < *wholeGroups; ++i) figure.whole += g.digits(i);
    if (*wholeGroups <= g.count) figure.fraction = g.digits(g.count);
    const std::size_t firstNonZero = figure.whole.find_first_not_of('0');
    figure.whole.erase(0, firstNonZero == std::string::npos ? figure.whole.size() : firstNonZero);
    while (!figure.fraction.empty() && figure.fraction.back() == '0') figure.fraction.pop_back();
    figure.negative = negative && !(figure.whole.empty() && figure.fraction.empty());
    return figure;
}

// The groups of a text, once its blanks and its sign are off; nothing for a text that is no amount.
std::optional<Groups> amountGroups(std::string_view text, bool& negative) {
    text = trimmed(text);
    if (text.empty() || text.size() > kMaxLength) return std::nullopt;
    if (!takeSign(text, negative) || text.empty()) return std::nullopt;
    return groupsOf(text);
}

char loneSeparatorOf(const Groups& g) {
    char lone = 0;
    for (std::size_t i = 0; i < g.count; ++i) {
        const char separator = g.separators[i];
        if (separator == ' ') continue;
        if (lone) return 0;
        lone = separator;
    }
    return lone;
}

// Plain decimal text: an optional minus, digits, and a point followed by digits.
bool isPlainDecimal(std::string_view text) {
    if (text.starts_with('-')) text.remove_prefix(1);
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    auto allDigits = [](std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), isDigit); };
    return allDigits(whole) && (point == std::string_view::npos || allDigits(fraction));
}

}  // namespace

std::optional<std::string> BankAmount::Figure::text(int decimals) const {
    const std::size_t kept = static_cast<std::size_t>(std::max(decimals, 0));
    if (fraction.size() > kept) return std::nullopt;
    std::string out = negative ? "-" : "";
    out += whole.empty() ? "0" : whole;
    if (kept > 0) out += "." + fraction + std::string(kept - fraction.size(), '0');
    return out;
}

double BankAmount::Figure::value() const {
    const std::string number = (whole.empty() ? "0" : whole) + "." + (fraction.empty() ? "0" : fraction);
    double value = 0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    return negative ? -value : value;
}

BankAmount::Figure BankAmount::Figure::negated() const {
    Figure figure = *this;
    figure.negative = !negative && !(whole.empty() && fraction.empty());
    return figure;
}

std::optional<BankAmount::DecimalSign> BankAmount::Reading::shows() const {
    if (withPoint && !withComma) return DecimalSign::Point;
    if (withComma && !withPoint) return DecimalSign::Comma;
    return std::nullopt;
}

const std::optional<BankAmount::Figure>& BankAmount::Reading::with(DecimalSign sign) const {
    return sign == DecimalSign::Point ? withPoint : withComma;
}

std::optional<BankAmount::Figure> BankAmount::Reading::alone() const {
    if (ambiguous()) return std::nullopt;
    return withPoint ? withPoint : withComma;
}

std::optional<BankAmount::Figure> BankAmount::Reading::withoutThousands() const {
    if (!ambiguous()) return alone();
    return loneSeparator == '.' ? withPoint : withComma;
}

BankAmount::Reading BankAmount::Reading::inWholeUnits() const {
    Reading whole = *this;
    // Only a lone separator before three digits reads both ways: as the decimal sign and as grouping.
    if (ambiguous() && loneSeparator) (loneSeparator == '.' ? whole.withPoint : whole.withComma).reset();
    return whole;
}

BankAmount::Reading BankAmount::reading(std::string_view text) {
    Reading reading;
    bool negative = false;
    const auto groups = amountGroups(text, negative);
    if (!groups) return reading;
    reading.withPoint = figureWith(*groups, negative, '.');
    reading.withComma = figureWith(*groups, negative, ',');
    reading.loneSeparator = loneSeparatorOf(*groups);
    return reading;
}

std::optional<BankAmount::DecimalSign> BankAmount::signShownBy(std::string_view text) {
    bool negative = false;
    const auto groups = amountGroups(text, negative);
    if (!groups) return std::nullopt;
    const bool point = wholeGroupsWith(*groups, '.').has_value(), comma = wholeGroupsWith(*groups, ',').has_value();
    if (point == comma) return std::nullopt;
    return point ? DecimalSign::Point : DecimalSign::Comma;
}

std::optional<double> BankAmount::read(std::string_view text) {
    const auto figure = reading(text).alone();
    return figure ? std::optional(figure->value()) : std::nullopt;
}

std::optional<BankAmount::Figure> BankAmount::kept(std::string_view text) {
    return isPlainDecimal(text) ? reading(text).withPoint : reading(text).alone();
}
