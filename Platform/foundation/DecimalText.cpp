#include "Platform/foundation/DecimalText.h"

#include <unicode/decimfmt.h>
#include <unicode/numberformatter.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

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

}  // namespace

std::optional<double> DecimalText::read(const std::string& text, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(icuLocale(locale), status));
    if (U_FAILURE(status) || !format) return std::nullopt;
    // An amount is never typed with an exponent: "1e3" is no number here.
    if (auto* decimal = dynamic_cast<icu::DecimalFormat*>(format.get())) decimal->setParseNoExponent(true);
    const icu::UnicodeString typed = icu::UnicodeString::fromUTF8(text).trim();
    if (typed.isEmpty()) return std::nullopt;
    icu::Formattable result;
    icu::ParsePosition position(0);
    format->parse(typed, result, position);
    if (position.getIndex() != typed.length()) return std::nullopt;
    // The decimal ICU read, turned into the double nearest it.
    const icu::StringPiece digits = result.getDecimalNumber(status);
    if (U_FAILURE(status)) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string DecimalText::write(const std::string& plain, const std::string& locale) {
    if (!isPlainDecimal(plain)) return plain;
    const std::size_t point = plain.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(plain.size() - point - 1);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString written =
        icu::number::NumberFormatter::withLocale(icuLocale(locale))
            .grouping(UNUM_GROUPING_OFF)
            .precision(icu::number::Precision::minMaxFraction(decimals, decimals))
            .formatDecimal(icu::StringPiece(plain.data(), static_cast<int32_t>(plain.size())), status)
            .toString(status);
    if (U_FAILURE(status)) return plain;
    std::string out;
    return written.toUTF8String(out);
}

std::string DecimalText::plain(double value, int decimals) {
    char text[400];  // the largest double has 309 digits
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return written.ec == std::errc() ? std::string(text, written.ptr) : std::string();
}

double DecimalText::rounded(double value, int decimals) {
    const std::string text = plain(value, decimals);
    double back = value;
    if (!text.empty()) std::from_chars(text.data(), text.data() + text.size(), back);
    return back;
}

}  // namespace fnd
