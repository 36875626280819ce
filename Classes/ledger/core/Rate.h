#pragma once
// An exchange rate: what one unit of a currency is worth in another, kept exact. A rate is a decimal as
// it was typed, fetched or stored ("1.15" is 115/100, never the binary fraction nearest it), or the
// quotient of two such: a rate between two foreign currencies through the home currency, or the rate
// an entry's two amounts imply. Money::convertedTo multiplies an amount by it exactly and rounds once,
// half away from zero.
//
// A rate is positive. As a decimal it keeps at most kMostDecimals decimals and kMostDigits digits:
// what a text says beyond that is rounded half away from zero. A value whose whole part has more digits
// is no rate: nothing makes one (a text, a product or a quotient answers nothing), so no rate stands
// for another. A quotient smaller than the smallest decimal (10^-kMostDecimals) converts exactly and is
// written as that smallest decimal. Copies are cheap; any thread.
#include <cstdint>
#include <optional>
#include <string>

struct RateReading;

class Rate {
public:
    static constexpr int kMostDecimals = 12;
    static constexpr int kMostDigits = 18;

    // One unit for one unit: a currency in itself.
    static Rate one() { return Rate(); }
    // Plain decimal text as the ledger or the exchange-rate service writes it ("1.0845", "150.1",
    // "1.0", "2e-5"): nothing for a text that is no positive number.
    static std::optional<Rate> fromText(const std::string& plain);
    // A number the service sent, as its shortest decimal text reads.
    static std::optional<Rate> fromNumber(double value);
    // What a person typed, read as `locale` writes numbers (the ledger's) or, where it cannot read the
    // text, as plain digits with a point (fnd::DecimalText::read): a rate, or the words that say why
    // not and, for a text that is no number, what to type ("Type it as 1.234,5678 or 1234,5678.").
    using Reading = RateReading;
    static Reading read(const std::string& typed, const std::string& locale);
    // The rate at which `fromUnits` with `fromDecimals` decimals are worth `toUnits` with `toDecimals`
    // (to / from, exactly): what two amounts of one entry imply. Nothing when either is zero, their signs
    // differ, or the quotient is beyond what a rate keeps.
    static std::optional<Rate> implied(std::int64_t fromUnits, int fromDecimals, std::int64_t toUnits, int toDecimals);

    // One unit at this rate, valued at `other`: this / other; nothing when that is beyond what a rate
    // keeps. A rate of A in the home currency over the rate of B in the home currency is the rate of A
    // in B.
    std::optional<Rate> over(const Rate& other) const;
    // One unit at this rate, then at `other`: this × other, made a decimal; nothing when that is beyond
    // what a rate keeps. The rate of A in B times the rate of B in the home currency is the rate of A in
    // the home currency.
    std::optional<Rate> times(const Rate& other) const;

    // The rate as plain decimal text in the C locale ("1.0845"); a quotient with as many decimals as a
    // rate keeps. What the ledger stores and reads back the same.
    std::string plain() const;
    // The same as `locale` writes it, without grouping: what a field shows ("1,0845" in German).
    std::string typed(const std::string& locale) const;
    // The double nearest the rate, for what counts in doubles (charts, sorting).
    double value() const;

    // `units` of a currency with `fromDecimals` decimals, at this rate, in units of a currency with
    // `toDecimals` decimals, rounded half away from zero; nothing when the result has more than
    // `mostDigits` digits.
    std::optional<std::int64_t> convert(std::int64_t units, int fromDecimals, int toDecimals, int mostDigits) const;
    // Whether `fromUnits` and `toUnits`, each rounded to half a unit of its currency, may be one amount
    // at this rate: some amount within half a unit of the first is worth, at it, some amount within half
    // a unit of the second. Never for two amounts of which one is zero or whose signs differ.
    bool allows(std::int64_t fromUnits, int fromDecimals, std::int64_t toUnits, int toDecimals) const;

private:
    // digits / 10^scale, digits positive.
    struct Decimal {
        std::int64_t digits = 1;
        int scale = 0;
    };
    Rate() = default;
    Rate(Decimal numerator, Decimal denominator) : numerator_(numerator), denominator_(denominator) {}
    bool isDecimal() const { return denominator_.digits == 1 && denominator_.scale == 0; }
    // numerator / denominator, unless it is beyond what a rate keeps.
    static std::optional<Rate> quotient(Decimal numerator, Decimal denominator);
    // The rate as a decimal within the bounds, rounded half away from zero.
    Decimal roundedDecimal() const;

    Decimal numerator_, denominator_;
};

struct RateReading {
    std::optional<Rate> rate;
    std::string refusal;
};
