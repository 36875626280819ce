#pragma once
// Currency-style number formatting for a locale, through ICU. Copies share one immutable formatter.
#include <memory>
#include <string>

namespace fnd {

class NumberFormatter {
public:
    // The currency style of the locale ("en_US", "de_DE"); an empty or unknown locale takes
    // ICU's default locale. The currency is the locale's own.
    static NumberFormatter currencyStyle(const std::string& locale);
    // A count as people read it in the locale, with its digits and grouping ("10,000", "10.000");
    // an empty locale is the device's. The POSIX locale's counts are its language's ("10,000").
    static std::string count(long long value, const std::string& locale = {});

    // The locale's currency text of the value ("$1,234.50", "-1.234,50 €"): the value as its shortest
    // decimal text reads, rounded to the currency's decimals half away from zero (0.125 is "$0.13").
    std::string string(double value) const;
    int maximumFractionDigits() const noexcept;
    std::string currencySymbol() const;
    std::string currencyCode() const;
    const std::string& locale() const noexcept;

private:
    struct Impl;
    explicit NumberFormatter(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const Impl> impl_;
};

}  // namespace fnd
