#pragma once
// A locale's currency text for everyday amounts, written without going through ICU each time.
//
// The layout (signs and symbol around the digits, separators, the locale's digits, grouping and
// decimals) is read once from an ICU currency formatter, and kept only if it then writes ICU's own
// text for a set of probe amounts. Amounts it cannot vouch for are left to the caller's ICU path.
#include <unicode/numfmt.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace fnd {

class QuickCurrencyFormat {
public:
    // The layout of this formatter's texts, or nothing when they don't follow one this class writes.
    static std::optional<QuickCurrencyFormat> learnFrom(const icu::NumberFormat& format);

    // Writes ICU's text of the amount into text and answers true; answers false, text untouched,
    // for an amount left to ICU: one that isn't the double nearest a whole number of thousandths
    // under 10^12 in size, or one that rounds to zero (ICU decides a zero's sign).
    bool write(double amount, std::string& text) const;

private:
    struct Grouping {
        int primary = 0;  // 0: no grouping
        int secondary = 0;
        int minimumDigits = 1;  // integer digits beyond the primary group before any separator shows
    };

    QuickCurrencyFormat() = default;
    bool groupsAfter(int position, int integerDigits) const noexcept;
    void writeNumber(std::uint64_t units, std::string& text) const;
    bool matchesIcuOnProbes(const icu::NumberFormat& format) const;

    std::string positivePrefix_, positiveSuffix_, negativePrefix_, negativeSuffix_;
    std::string decimalSeparator_, groupingSeparator_;
    std::array<std::string, 10> digits_;
    Grouping grouping_;
    int minimumFractionDigits_ = 0;
    int maximumFractionDigits_ = 0;  // 0 to 3
    int minimumIntegerDigits_ = 1;
};

}  // namespace fnd
