/*
 * Turns typed text, stored text and stored doubles into whole counts of a currency's smallest
 * unit, calculates on those counts and writes them out again. Input goes through DecimalReading as
 * strings of digits, which unitsOf scales and rounds; a double is written as text first to take
 * the same path. The factories settle the currency code and its decimals from BVAppSettings once,
 * and the amount keeps both. Conversion, multiplication and division hand the count to
 * Rate::convert, which rounds once and refuses a result of too many digits.
 */
#include "Classes/ledger/core/Money.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/DecimalReading.h"
#include "Classes/ledger/core/Rate.h"
#include "Platform/foundation/DecimalText.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"

namespace {

// The most digits a count of units keeps: far beyond any amount the ledger takes (below 10^12 with up
// to three decimals), and every sum of such amounts stays a whole number exactly.
constexpr std::size_t kMostDigits = 17;
// Bounds what decimalsOf answers, and with it the size of powerOfTen and the digits amountExamples
// has to cut from.
constexpr int kMostDecimals = 6;

std::int64_t powerOfTen(int exponent) {
    std::int64_t p = 1;
    for (int i = 0; i < exponent; ++i) p *= 10;
    return p;
}

using Digits = DecimalReading::Digits;

// The units of the digits at `decimals` decimals, rounded half away from zero; nothing when they do
// not fit.
std::optional<std::int64_t> unitsOf(const Digits& d, int decimals) {
    // For "1.005" at two decimals, kept is "00", all is "100", and the dropped 5 makes it 101
    // units; for "2.5", kept is filled up to "50", which gives 250.
    const auto places = static_cast<std::size_t>(decimals);
    std::string kept = d.fraction.substr(0, std::min(d.fraction.size(), places));
    kept.append(places - kept.size(), '0');
    const std::string all = d.whole + kept;
    // Checked before parsing: 17 digits always fit an int64, so from_chars below cannot overflow.
    if (all.size() > kMostDigits) return std::nullopt;
    std::int64_t units = 0;
    if (!all.empty()) std::from_chars(all.data(), all.data() + all.size(), units);
    // The first dropped digit alone decides, and the sign is applied afterwards, so "-1.005"
    // becomes -101, away from zero.
    if (d.fraction.size() > places && d.fraction[places] >= '5') ++units;
    return d.negative ? -units : units;
}

// The bound comes before the cast because converting a floating value outside the int64 range is
// undefined.
std::int64_t clamped(long double units) {
    constexpr long double most = 1e17L;
    return static_cast<std::int64_t>(std::clamp(units, -most, most));
}

// What to type for an amount with `decimals` decimals, as `locale` writes it: "1.234,56 or 1234,56".
std::string amountExamples(int decimals, const std::string& locale) {
    const std::string plain =
        decimals > 0 ? "1234." + std::string("567891").substr(0, static_cast<std::size_t>(decimals)) : "1234";
    return DecimalReading::examples(plain, locale);
}

}  // namespace

std::string Money::resolved(const std::string& currency) {
    return currency.empty() || currency == "000" ? BVAppSettings::getNativeCurrency() : currency;
}

int Money::decimalsOf(const std::string& currency) {
    // The clamp keeps negative values out, which the casts to size_t elsewhere would turn into
    // huge lengths.
    return std::clamp(BVAppSettings::getFractionDigitsForCurrency(resolved(currency)), 0, kMostDecimals);
}

Money Money::zero(const std::string& currency) { return ofUnits(0, currency); }

Money Money::ofUnits(std::int64_t units, const std::string& currency) {
    const std::string code = resolved(currency);
    return Money(units, code, decimalsOf(code));
}

Money Money::fromStored(double amount, const std::string& currency) {
    const std::string code = resolved(currency);
    const int decimals = decimalsOf(code);
    // This factory has no way to refuse, so NaN and the infinities become zero of the currency.
    if (!std::isfinite(amount)) return Money(0, code, decimals);
    // Wide enough for any double in fixed notation. The shortest text that reads back as the same
    // double is used, so 1.005 is rounded as written and not by its binary value, which lies
    // slightly off.
    char text[400];
    const auto written = std::to_chars(text, text + sizeof text, amount, std::chars_format::fixed);
    const auto digits = DecimalReading::digitsOf(std::string(text, written.ptr));
    const auto units = digits ? unitsOf(*digits, decimals) : std::nullopt;
    // An amount with too many digits for unitsOf is held at the bound: 1e20 becomes 1e17 units.
    return Money(units ? *units : clamped(static_cast<long double>(amount) * powerOfTen(decimals)), code, decimals);
}

std::optional<Money> Money::fromStoredText(const std::string& text, const std::string& currency) {
    if (const auto digits = DecimalReading::digitsOf(text)) {
        const std::string code = resolved(currency);
        const int decimals = decimalsOf(code);
        if (const auto units = unitsOf(*digits, decimals)) return Money(*units, code, decimals);
    }
    // Reached by other writings such as "1.5E2" and by digits too many for unitsOf. The whole text
    // must be consumed, so "12abc" gives nothing, while an oversized number is bounded by
    // fromStored.
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return fromStored(value, currency);
}

Money Money::fromStoredTextOrZero(const std::string& text, const std::string& currency) {
    return fromStoredText(text, currency).value_or(zero(currency));
}

Money::Reading Money::read(const std::string& typed, const std::string& currency, const std::string& notANumber,
                           std::optional<std::size_t> decimalSignAt) {
    const std::string locale = BVAppSettings::getLocale();
    const std::string code = resolved(currency);
    const int decimals = decimalsOf(code);
    const fnd::TypedNumber number = fnd::DecimalText::read(typed, locale, decimalSignAt);
    if (number.kind == fnd::TypedNumber::Kind::Ambiguous)
        return {std::nullopt,
                fnd::format(L("\"%@\" could mean %@. Enter it with the amount pad, or type it so that only one is "
                              "possible."),
                            typed, DecimalReading::meanings(number.meanings, locale))};
    const auto digits =
        number.kind == fnd::TypedNumber::Kind::Number ? DecimalReading::digitsOf(number.plain) : std::nullopt;
    if (!digits) {
        // Something was typed that is no number as the locale writes one: an example says what is.
        if (typed.find_first_not_of(" \t") == std::string::npos) return {std::nullopt, notANumber};
        const std::string example = fnd::format(L("Type it as %@."), amountExamples(decimals, locale));
        if (notANumber.empty()) return {std::nullopt, example};
        return {std::nullopt, notANumber + (notANumber.ends_with('.') ? " " : ". ") + example};
    }
    // Must come before unitsOf, which would round the extra decimals silently instead of telling
    // the person.
    if (digits->fraction.size() > static_cast<std::size_t>(decimals)) {
        if (decimals == 0) return {std::nullopt, fnd::format(L("%@ amounts have no decimals"), code)};
        return {std::nullopt, fnd::format(L("%@ amounts have at most %d decimals"), code, decimals)};
    }
    const auto units = unitsOf(*digits, decimals);
    if (!units) return {std::nullopt, notANumber};
    return {Money(*units, code, decimals), {}};
}

double Money::value() const noexcept {
    return static_cast<double>(units_) / static_cast<double>(powerOfTen(decimals_));
}

bool Money::isHome() const { return currency_ == BVAppSettings::getNativeCurrency(); }

std::string Money::plain() const {
    // Adding one before negating keeps the smallest int64 from overflowing, as its magnitude has
    // no signed counterpart.
    const std::uint64_t magnitude =
        units_ < 0 ? static_cast<std::uint64_t>(-(units_ + 1)) + 1 : static_cast<std::uint64_t>(units_);
    std::string digits = std::to_string(magnitude);
    // At least one digit must stand before the point: 5 units at two decimals are padded to "005"
    // and become "0.05". The sign is added last so that it is not counted as a digit.
    if (digits.size() <= static_cast<std::size_t>(decimals_))
        digits.insert(0, static_cast<std::size_t>(decimals_) + 1 - digits.size(), '0');
    if (decimals_ > 0) digits.insert(digits.size() - static_cast<std::size_t>(decimals_), ".");
    return units_ < 0 ? "-" + digits : digits;
}

std::string Money::typed() const { return fnd::DecimalText::write(plain(), BVAppSettings::getLocale()); }

std::string Money::shown() const {
    // The home currency is looked up at each call, so a change of that setting changes the format
    // of amounts already made.
    if (isHome()) return BVAppSettings::getPrintStringForAmount(value());
    return BVAppSettings::getPrintStringForAccountAmount(value(), currency_);
}

Money Money::operator-() const { return Money(-units_, currency_, decimals_); }

Money Money::operator+(const Money& other) const {
    assert(other.currency_ == currency_ || other.units_ == 0 || units_ == 0);
    // A default-made Money can start a sum: it takes over the other's currency and decimals, which
    // would otherwise stay empty and 0.
    if (units_ == 0 && currency_.empty()) return other;
    return Money(units_ + other.units_, currency_, decimals_);
}

Money Money::operator-(const Money& other) const { return *this + -other; }

std::optional<Money> Money::convertedTo(const std::string& currency, const Rate& rate) const {
    const std::string code = resolved(currency);
    const int decimals = decimalsOf(code);
    // 10.00 at 160.5 into a currency without decimals: 1000 units become 1605.
    const auto units = rate.convert(units_, decimals_, decimals, static_cast<int>(kMostDigits));
    if (!units) return std::nullopt;
    return Money(*units, code, decimals);
}

namespace {

// A number as plain decimal text: its sign and, unless it is zero, its size as a rate. Nothing for no
// number, or one with more digits than a rate keeps.
struct Factor {
    // The sign is kept apart because a Rate is positive only.
    bool negative = false;
    std::optional<Rate> size;
};

std::optional<Factor> factorOf(const std::string& plain) {
    const auto digits = DecimalReading::digitsOf(plain);
    if (!digits) return std::nullopt;
    const std::string all = digits->whole + digits->fraction;
    // Zero is caught here since Rate::fromText gives nothing for it; a Factor without a size means
    // zero, unlike nullopt, which means unusable text.
    if (all.find_first_not_of('0') == std::string::npos) return Factor{};
    auto size = Rate::fromText((digits->whole.empty() ? "0" : digits->whole) + "." + digits->fraction);
    if (!size) return std::nullopt;
    return Factor{digits->negative, size};
}

}  // namespace

std::optional<Money> Money::times(const std::string& factor) const {
    const auto f = factorOf(factor);
    if (!f) return std::nullopt;
    // A zero factor is a valid product, whereas dividedBy refuses a zero divisor.
    if (!f->size) return Money(0, currency_, decimals_);
    const auto units = f->size->convert(units_, decimals_, decimals_, static_cast<int>(kMostDigits));
    if (!units) return std::nullopt;
    // convert has already carried over the amount's own sign, so a negative factor only flips it:
    // -2.00 times "-1.15" goes from -230 to 230 units.
    return Money(f->negative ? -*units : *units, currency_, decimals_);
}

std::optional<Money> Money::dividedBy(const std::string& divisor) const {
    const auto f = factorOf(divisor);
    if (!f || !f->size) return std::nullopt;
    // The inverse stays a fraction, not a rounded decimal: 10.00 divided by "3" is 1000 × 1/3,
    // rounded once to 333 units. A divisor so small that its inverse exceeds a rate gives nothing.
    const auto inverse = Rate::one().over(*f->size);
    const auto units =
        inverse ? inverse->convert(units_, decimals_, decimals_, static_cast<int>(kMostDigits)) : std::nullopt;
    if (!units) return std::nullopt;
    return Money(f->negative ? -*units : *units, currency_, decimals_);
}

std::optional<Rate> Money::rateTo(const Money& other) const {
    // This amount is the divisor, so order matters: 10.00 against 1605 without decimals gives
    // 160.5.
    return Rate::implied(units_, decimals_, other.units_, other.decimals_);
}

bool Money::mayBeWorthAt(const Money& other, const Rate& rate) const {
    // Each amount may be off by half a unit: at 160.5, 1.00 may be worth 161 without decimals but
    // not 162. Zero amounts or differing signs answer false.
    return rate.allows(units_, decimals_, other.units_, other.decimals_);
}

std::vector<Money> Money::parts(int count) const {
    // Also keeps the division below from dividing by zero.
    count = std::max(count, 1);
    const std::int64_t each = units_ / count;
    std::vector<Money> all(static_cast<std::size_t>(count), Money(each, currency_, decimals_));
    // The last part takes the remainder with its sign: -10.00 in three is -3.33, -3.33 and -3.34.
    all.back().units_ = units_ - each * (count - 1);
    return all;
}
