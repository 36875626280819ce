#include "Platform/foundation/DecimalText.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/numberformatter.h>
#include <unicode/numfmt.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace fnd {

namespace {

icu::Locale icuLocale(const std::string& locale) {
    return locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
}

// An optional minus, digits, and at most one point followed by digits.
bool isPlainDecimal(const std::string& text) {
    const std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t point = text.find('.', start);
    const auto digitsOnly = [&](std::size_t from, std::size_t to) {
        return from < to &&
               std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                           text.begin() + static_cast<std::ptrdiff_t>(to), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (point == std::string::npos) return digitsOnly(start, text.size());
    return digitsOnly(start, point) && digitsOnly(point + 1, text.size());
}

// ---- Writings ----

// One way of writing numbers: which signs stand for the decimal sign and which group the digits, and
// the sizes of the groups (the group before the decimal sign, and those before it).
struct Writing {
    std::vector<UChar32> decimal;
    std::vector<UChar32> grouping;
    int primary = 3;
    int secondary = 3;
};

const std::vector<UChar32> kBlanks = {0x20, 0xA0, 0x2007, 0x2009, 0x202F};
const std::vector<UChar32> kApostrophes = {0x27, 0x2019};
// What every locale ICU knows writes before a negative number, direction marks aside.
const std::vector<UChar32> kMinusSigns = {'-', 0x2212};

bool among(const std::vector<UChar32>& signs, UChar32 c) {
    return std::find(signs.begin(), signs.end(), c) != signs.end();
}

// A grouping sign and the signs a person types for it.
std::vector<UChar32> groupingSigns(UChar32 sign) {
    if (among(kBlanks, sign)) return kBlanks;
    if (among(kApostrophes, sign)) return kApostrophes;
    return {sign};
}

std::string signText(UChar32 c) {
    std::string text;
    return icu::UnicodeString(c).toUTF8String(text);
}

std::vector<std::string> signText(const std::vector<UChar32>& signs) {
    std::vector<std::string> texts;
    for (const UChar32 c : signs) texts.push_back(signText(c));
    return texts;
}

UChar32 singleSign(const icu::UnicodeString& symbol) {
    return symbol.countChar32() == 1 ? symbol.char32At(0) : U_SENTINEL;
}

// The writings of a locale, as ICU's number formats of it give them: numbers, then amounts where their
// signs differ (Swiss French "1 234,5" but "1 234.50 CHF"), in the locale's digits and then in Latin
// digits where the locale has others (Arabic "١٬٢٣٤٫٥" and "1,234.5"). Where two of them give one sign
// two meanings (English in Austria writes "1.234,5" but "1,234.50 €"), a text each reads is ambiguous.
std::vector<Writing> writingsOf(const icu::Locale& locale) {
    using Symbols = icu::DecimalFormatSymbols;
    std::vector<Writing> writings;
    // The signs of `format`'s symbols with the sizes of its groups.
    const auto add = [&](const icu::NumberFormat* format, Symbols::ENumberFormatSymbol decimal,
                         Symbols::ENumberFormatSymbol grouping) {
        const auto* f = dynamic_cast<const icu::DecimalFormat*>(format);
        if (!f) return;
        const Symbols& symbols = *f->getDecimalFormatSymbols();
        const UChar32 d = singleSign(symbols.getSymbol(decimal)), g = singleSign(symbols.getSymbol(grouping));
        if (d == U_SENTINEL || g == U_SENTINEL) return;
        const int primary = std::max(1, static_cast<int>(f->getGroupingSize()));
        const int secondary = f->getSecondaryGroupingSize() > 0 ? f->getSecondaryGroupingSize() : primary;
        Writing w{{d}, groupingSigns(g), primary, secondary};
        const bool known = std::any_of(writings.begin(), writings.end(), [&](const Writing& o) {
            return o.decimal == w.decimal && o.grouping == w.grouping && o.primary == w.primary &&
                   o.secondary == w.secondary;
        });
        if (!known) writings.push_back(std::move(w));
    };
    icu::Locale latin(locale);
    UErrorCode keyword = U_ZERO_ERROR;
    latin.setKeywordValue("numbers", "latn", keyword);
    for (const icu::Locale& digits : {locale, latin}) {
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<icu::NumberFormat> numbers(icu::NumberFormat::createInstance(digits, status));
        const std::unique_ptr<icu::NumberFormat> amounts(icu::NumberFormat::createCurrencyInstance(digits, status));
        if (U_FAILURE(status)) continue;
        add(numbers.get(), Symbols::kDecimalSeparatorSymbol, Symbols::kGroupingSeparatorSymbol);
        add(amounts.get(), Symbols::kMonetarySeparatorSymbol, Symbols::kMonetaryGroupingSeparatorSymbol);
    }
    return writings;
}

// Plain digits with a point: read where none of the locale's writings can read a text.
const Writing kPlainPoint{{'.'}, {}, 3, 3};

constexpr std::size_t kMostWritingLocalesKept = 1024;

// Learning a locale's writings builds four formatters, so each locale's are learnt once a run. Locale
// names come from ledgers, so only so many are kept: more than the locales ICU knows.
std::shared_ptr<const std::vector<Writing>> writingsFor(const icu::Locale& locale) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const std::vector<Writing>>, std::less<>> learnt;
    std::lock_guard lock(mutex);
    const auto known = learnt.find(locale.getName());
    if (known != learnt.end()) return known->second;
    auto writings = std::make_shared<const std::vector<Writing>>(writingsOf(locale));
    if (learnt.size() < kMostWritingLocalesKept) learnt.emplace(locale.getName(), writings);
    return writings;
}

// ---- The typed text, as digits and signs ----

struct Piece {
    int digit = -1;      // 0..9, or -1 for a sign
    UChar32 sign = 0;    // the sign, when no digit
    std::size_t at = 0;  // its byte offset in the text
};

bool isDirectionMark(UChar32 c) { return c == 0x200E || c == 0x200F || c == 0x061C; }

// The pieces of `text` between its blanks at either end, direction marks left out, and whether a minus
// leads them. Nothing when the text holds something that is neither a digit nor a sign of a writing.
std::optional<std::vector<Piece>> piecesOf(const std::string& text, bool& negative) {
    std::vector<Piece> pieces;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const auto at = static_cast<std::size_t>(i);
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return std::nullopt;
        if (isDirectionMark(c)) continue;
        if (u_isdigit(c) && u_charDigitValue(c) >= 0)
            pieces.push_back({u_charDigitValue(c), 0, at});
        else
            pieces.push_back({-1, c, at});
    }
    const auto blank = [](const Piece& p) { return p.digit < 0 && u_isUWhiteSpace(p.sign); };
    while (!pieces.empty() && blank(pieces.back())) pieces.pop_back();
    auto first = std::find_if_not(pieces.begin(), pieces.end(), blank);
    negative = first != pieces.end() && first->digit < 0 && among(kMinusSigns, first->sign);
    // Some locales write a blank between the minus and the digits ("- ১২"); the blank is no sign.
    if (negative) first = std::find_if_not(first + 1, pieces.end(), blank);
    pieces.erase(pieces.begin(), first);
    return pieces;
}

// The value of the pieces in one writing, as plain decimal text without a sign; nothing when the writing
// cannot read them.
std::optional<std::string> readIn(const Writing& w, const std::vector<Piece>& pieces,
                                  std::optional<std::size_t> decimalSignAt) {
    std::vector<std::string> groups(1);  // the digit runs before the decimal sign
    std::optional<std::string> decimals;
    bool grouped = false;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        std::string& run = decimals ? *decimals : groups.back();
        if (p.digit >= 0) {
            run += static_cast<char>('0' + p.digit);
        } else if (!decimals && among(w.decimal, p.sign)) {
            if (decimalSignAt && *decimalSignAt != p.at) return std::nullopt;
            decimals.emplace();
        } else if (!decimals && among(w.grouping, p.sign) && !groups.back().empty()) {
            grouped = true;
            groups.emplace_back();
        } else {
            return std::nullopt;
        }
    }
    if (decimalSignAt && !decimals) return std::nullopt;
    if (groups.back().empty() && (grouped || !decimals || decimals->empty())) return std::nullopt;
    // Grouped digits start with a digit that counts: "0,005" groups nothing. The groups before the
    // last are of the writing's own size or, where that differs, of the last's ("12,34,567" and
    // "1,234,567" in Indian English): either way each sign groups.
    const auto size = [](const std::string& g) { return static_cast<int>(g.size()); };
    const auto groupedBy = [&](int secondary) {
        if (size(groups.back()) != w.primary || size(groups.front()) > secondary || groups.front()[0] == '0')
            return false;
        for (std::size_t g = 1; g + 1 < groups.size(); ++g)
            if (size(groups[g]) != secondary) return false;
        return true;
    };
    if (grouped && !groupedBy(w.secondary) && !groupedBy(w.primary)) return std::nullopt;
    std::string whole;
    for (const auto& g : groups) whole += g;
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.empty() ? 0 : whole.size() - 1));
    if (whole.empty()) whole = "0";
    std::string fraction = decimals.value_or("");
    fraction.erase(fraction.find_last_not_of('0') + 1);
    return fraction.empty() ? whole : whole + "." + fraction;
}

}  // namespace

TypedNumber DecimalText::read(const std::string& text, const std::string& locale,
                              std::optional<std::size_t> decimalSignAt) {
    TypedNumber result;
    bool negative = false;
    const auto pieces = piecesOf(text, negative);
    if (!pieces || pieces->empty()) return result;
    const auto writings = writingsFor(icuLocale(locale));
    std::vector<std::string> values;
    for (const Writing& w : *writings)
        if (auto value = readIn(w, *pieces, decimalSignAt);
            value && std::find(values.begin(), values.end(), *value) == values.end())
            values.push_back(std::move(*value));
    if (values.empty())
        if (auto value = readIn(kPlainPoint, *pieces, decimalSignAt)) values.push_back(std::move(*value));
    if (negative)
        for (auto& v : values)
            if (v != "0") v.insert(0, "-");
    if (values.size() == 1) {
        result.kind = TypedNumber::Kind::Number;
        result.plain = values.front();
    } else if (values.size() > 1) {
        result.kind = TypedNumber::Kind::Ambiguous;
        result.meanings = std::move(values);
    }
    return result;
}

const std::vector<std::string>& DecimalText::digitsWriting(int value) {
    static const std::array<std::vector<std::string>, 10> digits = [] {
        std::array<std::vector<std::string>, 10> all;
        for (UChar32 c = 0; c <= UCHAR_MAX_VALUE; ++c) {
            if (!u_isdigit(c)) continue;
            const int32_t v = u_charDigitValue(c);
            if (v < 0 || v > 9) continue;
            all[static_cast<std::size_t>(v)].push_back(signText(c));
        }
        return all;
    }();
    static const std::vector<std::string> none;
    return value >= 0 && value <= 9 ? digits[static_cast<std::size_t>(value)] : none;
}

std::string DecimalText::latinDecimalSign(const std::string& locale) {
    icu::Locale latin = icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    latin.setKeywordValue("numbers", "latn", status);
    const icu::DecimalFormatSymbols symbols(latin, status);
    if (U_FAILURE(status)) return ".";
    const UChar32 sign = singleSign(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    return sign == ',' ? "," : ".";
}

std::vector<std::string> DecimalText::separatorsTyped(const std::string& locale) {
    std::vector<UChar32> signs = {'.', ',', '\'', 0x2019, 0x066B, 0x066C};
    for (const Writing& w : *writingsFor(icuLocale(locale)))
        for (const auto* of : {&w.decimal, &w.grouping})
            for (const UChar32 c : *of)
                if (c != ' ' && !among(signs, c)) signs.push_back(c);
    return signText(signs);
}

std::vector<std::string> DecimalText::minusSigns() { return signText(kMinusSigns); }

std::string DecimalText::write(const std::string& plain, const std::string& locale, bool grouped) {
    if (!isPlainDecimal(plain)) return plain;
    const std::size_t point = plain.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(plain.size() - point - 1);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString written =
        icu::number::NumberFormatter::withLocale(icuLocale(locale))
            .grouping(grouped ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF)
            .precision(icu::number::Precision::minMaxFraction(decimals, decimals))
            .formatDecimal(icu::StringPiece(plain.data(), static_cast<int32_t>(plain.size())), status)
            .toString(status);
    if (U_FAILURE(status)) return plain;
    std::string out;
    return written.toUTF8String(out);
}

std::string DecimalText::plain(double value, int decimals) {
    char text[400];  // the largest double has 309 digits
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (written.ec != std::errc() || decimals < 0) return {};
    std::string digits(text, written.ptr);
    const bool negative = digits.front() == '-';
    if (negative) digits.erase(0, 1);
    const std::size_t point = digits.find('.');
    std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
    digits = digits.substr(0, point);
    const auto places = static_cast<std::size_t>(decimals);
    const bool roundsUp = fraction.size() > places && fraction[places] >= '5';
    fraction.resize(places, '0');
    // The kept digits as one number, carried on when the first dropped digit is 5 or more.
    std::string all = digits + fraction;
    for (std::size_t i = all.size(); roundsUp && i-- > 0;) {
        if (all[i] != '9') {
            ++all[i];
            break;
        }
        all[i] = '0';
        if (i == 0) all.insert(0, "1");
    }
    std::string out = all.substr(0, all.size() - places);
    if (places > 0) out += "." + all.substr(all.size() - places);
    return negative ? "-" + out : out;
}

double DecimalText::rounded(double value, int decimals) {
    const std::string text = plain(value, decimals);
    double back = value;
    if (!text.empty()) std::from_chars(text.data(), text.data() + text.size(), back);
    return back;
}

}  // namespace fnd
