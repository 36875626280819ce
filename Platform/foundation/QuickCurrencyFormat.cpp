#include "Platform/foundation/QuickCurrencyFormat.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "Platform/foundation/Format.h"

namespace fnd {

namespace {

constexpr std::array<std::uint64_t, 4> kPowersOfTen{1, 10, 100, 1000};

std::string utf8Of(const icu::UnicodeString& text) {
    std::string out;
    return text.toUTF8String(out);
}

std::string icuText(const icu::NumberFormat& format, double amount) {
    icu::UnicodeString text;
    format.format(amount, text);
    return utf8Of(text);
}

// A formatter whose texts are only prefix, grouped digits, decimals and suffix, rounded half away from
// zero.
bool followsPlainLayout(const icu::DecimalFormat& format) {
    const int fractionDigits = format.getMaximumFractionDigits();
    return fractionDigits >= 0 && fractionDigits <= 3 && format.getMinimumFractionDigits() <= fractionDigits &&
           format.getMinimumIntegerDigits() <= 15 && format.getMaximumIntegerDigits() >= 16 &&
           !format.areSignificantDigitsUsed() && !format.isScientificNotation() && format.getFormatWidth() <= 0 &&
           format.getMultiplier() == 1 && format.getMultiplierScale() == 0 && format.getRoundingIncrement() == 0 &&
           format.getRoundingMode() == icu::DecimalFormat::kRoundHalfUp && !format.isDecimalSeparatorAlwaysShown() &&
           !format.isSignAlwaysShown();
}

// Splits ICU's text of an amount around the digits this layout writes for it; false when the digits
// don't stand in the text exactly once.
bool affixesAround(const std::string& text, const std::string& number, std::string& prefix, std::string& suffix) {
    const auto at = text.find(number);
    if (number.empty() || at == std::string::npos || text.find(number, at + 1) != std::string::npos) return false;
    prefix = text.substr(0, at);
    suffix = text.substr(at + number.size());
    return true;
}

// Amounts whose texts must come out as ICU writes them before the layout is trusted: every digit,
// group sizes up to twelve integer digits, and the ties of each rounding.
// clang-format off
constexpr double kProbes[] = {
    1, 0.001, 0.005, 0.01, 0.015, 0.025, 0.05, 0.1, 0.125, 0.15, 0.25, 0.5, 0.999, 1.005, 1.5, 2.5, 2.675, 7,
    9.995, 12.3, 23.45, 67.89, 99.999, 100, 999.5, 1000, 1234.56, 4567.8, 9999.995, 10000, 12345.678, 100000,
    123456.7, 1000000, 1234567.89, 12345678.9, 123456789.01, 1234567890.12, 98765432109.876, 999999999999.999,
};
// clang-format on

}  // namespace

std::optional<QuickCurrencyFormat> QuickCurrencyFormat::learnFrom(const icu::NumberFormat& format) {
    const auto* decimal = dynamic_cast<const icu::DecimalFormat*>(&format);
    if (!decimal || !followsPlainLayout(*decimal) || !decimal->getDecimalFormatSymbols()) return std::nullopt;
    QuickCurrencyFormat quick;
    const icu::DecimalFormatSymbols& symbols = *decimal->getDecimalFormatSymbols();
    quick.decimalSeparator_ = utf8Of(symbols.getSymbol(icu::DecimalFormatSymbols::kMonetarySeparatorSymbol));
    quick.groupingSeparator_ = utf8Of(symbols.getSymbol(icu::DecimalFormatSymbols::kMonetaryGroupingSeparatorSymbol));
    for (int digit = 0; digit < 10; ++digit) quick.digits_[digit] = utf8Of(symbols.getConstDigitSymbol(digit));
    if (decimal->isGroupingUsed()) {
        int primary = decimal->getGroupingSize();
        const int secondary = decimal->getSecondaryGroupingSize();
        primary = primary > 0 ? primary : secondary;
        quick.grouping_.primary = primary > 0 ? primary : 0;
        quick.grouping_.secondary = secondary > 0 ? secondary : quick.grouping_.primary;
        quick.grouping_.minimumDigits = std::max(1, decimal->getMinimumGroupingDigits());
    }
    quick.minimumFractionDigits_ = std::max(0, decimal->getMinimumFractionDigits());
    quick.maximumFractionDigits_ = decimal->getMaximumFractionDigits();
    quick.minimumIntegerDigits_ = std::max(0, decimal->getMinimumIntegerDigits());

    std::string one;
    quick.writeNumber(kPowersOfTen[static_cast<std::size_t>(quick.maximumFractionDigits_)], one);
    if (!affixesAround(icuText(format, 1), one, quick.positivePrefix_, quick.positiveSuffix_) ||
        !affixesAround(icuText(format, -1), one, quick.negativePrefix_, quick.negativeSuffix_) ||
        !quick.matchesIcuOnProbes(format))
        return std::nullopt;
    return quick;
}

bool QuickCurrencyFormat::matchesIcuOnProbes(const icu::NumberFormat& format) const {
    for (const double probe : kProbes) {
        for (const double amount : {probe, -probe}) {
            std::string text;
            if (write(amount, text) && text != icuText(format, amount)) return false;
        }
    }
    return true;
}

bool QuickCurrencyFormat::write(double amount, std::string& text) const {
    // ICU reads such a double as its shortest decimal: exactly these thousandths.
    const auto thousandths = wholeThousandths(amount);
    if (!thousandths) return false;
    const bool negative = *thousandths < 0;
    const auto magnitude = static_cast<std::uint64_t>(negative ? -*thousandths : *thousandths);
    const std::uint64_t step = kPowersOfTen[static_cast<std::size_t>(3 - maximumFractionDigits_)];
    std::uint64_t units = magnitude / step;
    const std::uint64_t rest = magnitude % step;
    if (2 * rest >= step) ++units;
    if (units == 0) return false;
    std::string out = negative ? negativePrefix_ : positivePrefix_;
    writeNumber(units, out);
    out += negative ? negativeSuffix_ : positiveSuffix_;
    text = std::move(out);
    return true;
}

// ICU's rule: a separator follows the digit at this position (counted from the units, 0) when the
// groups reach it and the number has enough digits beyond the first group.
bool QuickCurrencyFormat::groupsAfter(int position, int integerDigits) const noexcept {
    if (grouping_.primary == 0) return false;
    const int beyondPrimary = position - grouping_.primary;
    return beyondPrimary >= 0 && beyondPrimary % grouping_.secondary == 0 &&
           integerDigits - grouping_.primary >= grouping_.minimumDigits;
}

// The digits of units (the amount in its smallest shown fraction), without sign or symbol.
void QuickCurrencyFormat::writeNumber(std::uint64_t units, std::string& text) const {
    const std::uint64_t scale = kPowersOfTen[static_cast<std::size_t>(maximumFractionDigits_)];
    std::uint64_t whole = units / scale;
    std::uint64_t fraction = units % scale;
    int fractionDigits = maximumFractionDigits_;
    while (fractionDigits > minimumFractionDigits_ && fraction % 10 == 0) {
        fraction /= 10;
        --fractionDigits;
    }
    std::array<int, 24> integerDigits{};  // units first
    int count = 0;
    for (; whole > 0; whole /= 10) integerDigits[static_cast<std::size_t>(count++)] = static_cast<int>(whole % 10);
    while (count < minimumIntegerDigits_) integerDigits[static_cast<std::size_t>(count++)] = 0;
    for (int position = count - 1; position >= 0; --position) {
        text += digits_[static_cast<std::size_t>(integerDigits[static_cast<std::size_t>(position)])];
        if (position > 0 && groupsAfter(position, count)) text += groupingSeparator_;
    }
    if (fractionDigits == 0) return;
    text += decimalSeparator_;
    for (int place = fractionDigits - 1; place >= 0; --place)
        text += digits_[static_cast<std::size_t>(fraction / kPowersOfTen[static_cast<std::size_t>(place)] % 10)];
}

}  // namespace fnd
