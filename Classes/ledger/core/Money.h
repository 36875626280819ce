#pragma once
// An amount with its currency: a whole count of the currency's smallest unit (cents, yen, fils), so it
// holds exactly the decimals its currency has (two for euros, none for yen, three for dinars), however
// many the home currency has. Every amount goes from reading to storage to screen as one:
//   - made by one reader of what a person types (read), or from what the ledger holds (fromStored);
//   - written for the ledger as plain text with the currency's decimals in the C locale (plain), for a
//     field in the ledger's locale (typed), and for a list in the currency's own format (shown, the
//     home currency's format only for home amounts).
// Rounding happens in named places only: a stored value with more decimals than its currency, a
// conversion at a rate and the pad's multiply and divide round half away from zero; a division into
// parts hands the remainder to the last part, so the parts add up to the whole.
//
// A currency "" (a NULL column) or "000" is the home currency. Copies are cheap; main thread or any
// thread, as BVAppSettings is.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Rate;
struct MoneyReading;

class Money {
public:
    // Nothing in no currency; a placeholder until a value is given.
    Money() = default;

    static Money zero(const std::string& currency);
    static Money ofUnits(std::int64_t units, const std::string& currency);
    // A value the ledger holds (a REAL column), rounded half away from zero to the currency's decimals
    // as its shortest decimal text reads ("1.005" is 1.01).
    static Money fromStored(double amount, const std::string& currency);
    // Plain decimal text the ledger holds (a TEXT column, a pad's answer), rounded likewise; nothing
    // for a text that is no number.
    static std::optional<Money> fromStoredText(const std::string& text, const std::string& currency);
    // The same, or zero of the currency for a text that is no number (an empty column or field).
    static Money fromStoredTextOrZero(const std::string& text, const std::string& currency);

    // What a person typed, read as the ledger's locale writes numbers or, where it cannot read the text,
    // as plain digits with a point (fnd::DecimalText::read): an amount, or the words that say why not.
    //   - no number: `notANumber`, and for a text that is not blank, what to type ("Type it as 1.234,56
    //     or 1234,56.");
    //   - a text two of the locale's writings read differently: the meanings, "\"2,500\" could mean 2,5
    //     or 2500...";
    //   - more decimals than the currency has: "KWD amounts have at most 3 decimals", "JPY amounts have
    //     no decimals" (French "1,234" euros, never 1234);
    //   - more digits than an amount holds: `notANumber`.
    // `decimalSignAt` as fnd::DecimalText::read takes it.
    using Reading = MoneyReading;
    static Reading read(const std::string& typed, const std::string& currency, const std::string& notANumber,
                        std::optional<std::size_t> decimalSignAt = std::nullopt);

    // The code a currency column stands for: "" and "000" are the home currency.
    static std::string resolved(const std::string& currency);
    // The decimals amounts of the currency have.
    static int decimalsOf(const std::string& currency);

    const std::string& currency() const noexcept { return currency_; }
    int decimals() const noexcept { return decimals_; }
    std::int64_t units() const noexcept { return units_; }
    // The double nearest the amount, for sums and charts that count in doubles.
    double value() const noexcept;
    bool isZero() const noexcept { return units_ == 0; }
    bool isNegative() const noexcept { return units_ < 0; }
    // Whether it is in the home currency.
    bool isHome() const;

    // "-1234.50", "1200", "1.234": what the ledger stores, in the C locale.
    std::string plain() const;
    // The same as the ledger's locale writes it, without grouping: what a field shows ("1234,50").
    std::string typed() const;
    // In the currency's own format ("1.234,50 €", "KWD 1.234"), the home format for home amounts.
    std::string shown() const;

    Money operator-() const;
    // Both in one currency: a programmer's error otherwise (the sum keeps this one's currency).
    Money operator+(const Money& other) const;
    Money operator-(const Money& other) const;
    Money& operator+=(const Money& other) { return *this = *this + other; }
    bool operator==(const Money& other) const = default;

    // At `rate` (one unit of this currency in `currency`), in `currency`: the exact product, rounded
    // once, half away from zero. Nothing when the result is beyond what an amount holds.
    std::optional<Money> convertedTo(const std::string& currency, const Rate& rate) const;
    // Multiplied or divided by a number given as plain decimal text ("-1.15"), exactly, then rounded half
    // away from zero; nothing when the text is no number or the result no amount (a division by zero).
    std::optional<Money> times(const std::string& factor) const;
    std::optional<Money> dividedBy(const std::string& divisor) const;
    // The rate at which this is worth `other` (other / this, exactly): what an entry's two amounts imply.
    // Nothing when either is zero or their signs differ.
    std::optional<Rate> rateTo(const Money& other) const;
    // Whether this and `other`, each as rounded to its currency, may be one amount at `rate`: whether
    // `rate` may be the rate an entry of these two amounts was made at.
    bool mayBeWorthAt(const Money& other, const Rate& rate) const;
    // `count` parts (at least one): each the whole divided and cut toward zero, the last what is left, so
    // that they add up to the whole: 1.000 in three is 0.333, 0.333, 0.334.
    std::vector<Money> parts(int count) const;

private:
    Money(std::int64_t units, std::string currency, int decimals)
        : units_(units), currency_(std::move(currency)), decimals_(decimals) {}

    std::int64_t units_ = 0;
    std::string currency_;
    int decimals_ = 0;
};

struct MoneyReading {
    std::optional<Money> money;
    std::string refusal;
};
