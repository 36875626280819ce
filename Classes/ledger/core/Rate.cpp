#include "Classes/ledger/core/Rate.h"

#include <algorithm>
#include <boost/multiprecision/cpp_int.hpp>
#include <charconv>
#include <cmath>

#include "Classes/ledger/core/DecimalReading.h"
#include "Platform/foundation/DecimalText.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"

namespace {

using Big = boost::multiprecision::cpp_int;

Big bigTenTo(int exponent) {
    Big p = 1;
    for (int i = 0; i < exponent; ++i) p *= 10;
    return p;
}

// numerator / denominator (both positive) rounded half away from zero to a whole number.
Big roundedQuotient(const Big& numerator, const Big& denominator) {
    Big quotient, remainder;
    boost::multiprecision::divide_qr(numerator, denominator, quotient, remainder);
    if (2 * remainder >= denominator) ++quotient;
    return quotient;
}

// The count of decimal digits of a positive whole number.
int digitCount(const Big& n) { return static_cast<int>(n.str().size()); }

std::string notARate() { return L("Enter the exchange rate"); }

// Decimal digits as a whole number (cpp_int would read a leading zero as octal).
Big wholeOf(const std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? Big(0) : Big(digits.substr(first));
}

// A quotient of two decimals, as a fraction of whole numbers.
struct Fraction {
    Big numerator, denominator;
};

// (n / 10^nScale) / (d / 10^dScale).
Fraction fractionOf(std::int64_t n, int nScale, std::int64_t d, int dScale) {
    return {Big(n) * bigTenTo(dScale), Big(d) * bigTenTo(nScale)};
}

// Whether the fraction, rounded to a whole number, has more digits than a rate keeps.
bool beyondARate(const Fraction& f) {
    return digitCount(roundedQuotient(f.numerator, f.denominator)) > Rate::kMostDigits;
}

struct Bounded {
    std::int64_t digits;
    int scale;
};

// The positive decimal nearest `numerator` / `denominator` within the bounds: as many decimals as fit,
// rounded half away from zero; nothing when it rounds to zero or its whole part has too many digits.
std::optional<Bounded> boundedDecimal(const Big& numerator, const Big& denominator) {
    for (int scale = Rate::kMostDecimals; scale >= 0; --scale) {
        Big digits = roundedQuotient(numerator * bigTenTo(scale), denominator);
        if (digits == 0) return std::nullopt;
        if (digitCount(digits) > Rate::kMostDigits) continue;
        // The shortest writing: no trailing decimal zeros.
        while (scale > 0 && digits % 10 == 0) {
            digits /= 10;
            --scale;
        }
        return Bounded{static_cast<std::int64_t>(digits), scale};
    }
    return std::nullopt;
}

}  // namespace

std::optional<Rate> Rate::fromText(const std::string& plain) {
    const auto d = DecimalReading::digitsOf(plain);
    if (!d) {
        // Another writing of a number ("1e-5", "1.5E2"), read as the number it is.
        const std::size_t start = plain.starts_with('+') ? 1 : 0;
        const char* const end = plain.data() + plain.size();
        double value = 0;
        const auto [read, ec] = std::from_chars(plain.data() + start, end, value);
        if (start == plain.size() || ec != std::errc() || read != end) return std::nullopt;
        return fromNumber(value);
    }
    if (d->negative) return std::nullopt;
    // Only the digits that can count are read, so a long text costs no more than a short one: a whole
    // part of more digits than a rate keeps is beyond any rate, and of the decimals only those up to the
    // one that rounds the last kept decimal count (half away from zero looks at that digit alone).
    if (d->whole.size() > static_cast<std::size_t>(kMostDigits)) return std::nullopt;
    const std::string decimals = d->fraction.substr(0, static_cast<std::size_t>(kMostDecimals) + 1);
    const auto decimal = boundedDecimal(wholeOf(d->whole + decimals), bigTenTo(static_cast<int>(decimals.size())));
    if (!decimal) return std::nullopt;
    return Rate(Decimal{decimal->digits, decimal->scale}, Decimal{});
}

std::optional<Rate> Rate::fromNumber(double value) {
    if (!std::isfinite(value) || value <= 0) return std::nullopt;
    char text[400];  // the largest double has 309 digits
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (written.ec != std::errc()) return std::nullopt;
    return fromText(std::string(text, written.ptr));
}

Rate::Reading Rate::read(const std::string& typed, const std::string& locale) {
    const fnd::TypedNumber number = fnd::DecimalText::read(typed, locale);
    const std::string example = fnd::format(L("Type it as %@."), DecimalReading::examples("1234.5678", locale));
    if (number.kind == fnd::TypedNumber::Kind::Ambiguous) {
        return {std::nullopt, fnd::format(L("\"%@\" could mean %@. %@"), typed,
                                          DecimalReading::meanings(number.meanings, locale), example)};
    }
    if (number.kind != fnd::TypedNumber::Kind::Number) {
        if (typed.find_first_not_of(" \t") == std::string::npos) return {std::nullopt, notARate()};
        return {std::nullopt, fnd::format(L("\"%@\" is no exchange rate. %@"), typed, example)};
    }
    if (number.plain.starts_with('-')) return {std::nullopt, notARate()};
    const std::size_t point = number.plain.find('.');
    if (point != std::string::npos && number.plain.size() - point - 1 > static_cast<std::size_t>(kMostDecimals))
        return {std::nullopt, fnd::format(L("An exchange rate has at most %d decimals"), kMostDecimals)};
    auto rate = fromText(number.plain);
    if (!rate || rate->plain() != number.plain) return {std::nullopt, notARate()};
    return {rate, {}};
}

std::optional<Rate> Rate::implied(std::int64_t fromUnits, int fromDecimals, std::int64_t toUnits, int toDecimals) {
    if (fromUnits == 0 || toUnits == 0 || (fromUnits < 0) != (toUnits < 0)) return std::nullopt;
    const auto magnitude = [](std::int64_t units) { return units < 0 ? -units : units; };
    return quotient(Decimal{magnitude(toUnits), toDecimals}, Decimal{magnitude(fromUnits), fromDecimals});
}

std::optional<Rate> Rate::over(const Rate& other) const {
    // Stored rates are decimals: their quotient is kept exactly. A quotient is first made a decimal.
    return quotient(roundedDecimal(), other.roundedDecimal());
}

std::optional<Rate> Rate::quotient(Decimal numerator, Decimal denominator) {
    if (beyondARate(fractionOf(numerator.digits, numerator.scale, denominator.digits, denominator.scale)))
        return std::nullopt;
    return Rate(numerator, denominator);
}

std::optional<Rate> Rate::times(const Rate& other) const {
    const Decimal a = roundedDecimal();
    const Decimal b = other.roundedDecimal();
    const auto decimal = boundedDecimal(Big(a.digits) * Big(b.digits), bigTenTo(a.scale + b.scale));
    if (!decimal) return std::nullopt;
    return Rate(Decimal{decimal->digits, decimal->scale}, Decimal{});
}

Rate::Decimal Rate::roundedDecimal() const {
    if (isDecimal()) return numerator_;
    const Fraction f = fractionOf(numerator_.digits, numerator_.scale, denominator_.digits, denominator_.scale);
    const auto decimal = boundedDecimal(f.numerator, f.denominator);
    // No quotient is beyond a rate (quotient() sees to it): one that gives no decimal is too small for a
    // rate's decimals, and the smallest rate there is.
    if (!decimal) return Decimal{1, kMostDecimals};
    return Decimal{decimal->digits, decimal->scale};
}

std::string Rate::plain() const {
    const Decimal d = roundedDecimal();
    std::string digits = std::to_string(d.digits);
    const auto scale = static_cast<std::size_t>(d.scale);
    if (scale == 0) return digits;
    if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
    digits.insert(digits.size() - scale, ".");
    return digits;
}

std::string Rate::typed(const std::string& locale) const { return fnd::DecimalText::write(plain(), locale); }

double Rate::value() const {
    const auto valueOf = [](const Decimal& d) { return static_cast<long double>(d.digits) / std::pow(10.0L, d.scale); };
    return static_cast<double>(valueOf(numerator_) / valueOf(denominator_));
}

std::optional<std::int64_t> Rate::convert(std::int64_t units, int fromDecimals, int toDecimals, int mostDigits) const {
    // units / 10^from × (n / 10^ns) / (d / 10^ds) × 10^to, as one fraction of whole numbers.
    Big numerator = Big(units) * numerator_.digits;
    if (units < 0) numerator = -numerator;
    Big denominator = denominator_.digits;
    const int tens = toDecimals - fromDecimals + denominator_.scale - numerator_.scale;
    if (tens >= 0)
        numerator *= bigTenTo(tens);
    else
        denominator *= bigTenTo(-tens);
    const Big magnitude = roundedQuotient(numerator, denominator);
    if (magnitude != 0 && digitCount(magnitude) > mostDigits) return std::nullopt;
    const auto result = static_cast<std::int64_t>(magnitude);
    return units < 0 ? -result : result;
}

bool Rate::allows(std::int64_t fromUnits, int fromDecimals, std::int64_t toUnits, int toDecimals) const {
    if (fromUnits == 0 || toUnits == 0 || (fromUnits < 0) != (toUnits < 0)) return false;
    const Big from = boost::multiprecision::abs(Big(fromUnits)), to = boost::multiprecision::abs(Big(toUnits));
    // The rate in units of the second currency for one unit of the first: worth / unit.
    Big worth = Big(numerator_.digits) * bigTenTo(denominator_.scale);
    Big unit = Big(denominator_.digits) * bigTenTo(numerator_.scale);
    if (toDecimals >= fromDecimals)
        worth *= bigTenTo(toDecimals - fromDecimals);
    else
        unit *= bigTenTo(fromDecimals - toDecimals);
    // In half units: (2·from − 1)·rate ≤ 2·to + 1 and (2·from + 1)·rate ≥ 2·to − 1.
    return (2 * from - 1) * worth <= (2 * to + 1) * unit && (2 * from + 1) * worth >= (2 * to - 1) * unit;
}
