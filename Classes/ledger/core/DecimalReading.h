#pragma once
// What the readers of amounts (Money) and rates (Rate) share: plain decimal text split in its digits,
// and the words that list what a typed text could mean. Any thread.
#include <optional>
#include <string>
#include <vector>

class DecimalReading {
public:
    // Plain decimal digits: a sign, the whole digits without leading zeros, the fraction digits.
    struct Digits {
        bool negative = false;
        std::string whole, fraction;
    };
    // An optional "-" or "+", digits and at most one point ("-1234.50", "+.5", "007."); nothing for
    // another text, or a point alone.
    static std::optional<Digits> digitsOf(const std::string& plain);
    // The values an ambiguous text could mean (plain decimal texts), as `locale` writes each: "2,5 or
    // 2500", "1, 2 or 3".
    static std::string meanings(const std::vector<std::string>& values, const std::string& locale);
    // A plain decimal text as `locale` writes it with its grouping and without: what to type for it
    // ("1.234,56 or 1234,56"; "12,5" where both are one).
    static std::string examples(const std::string& plain, const std::string& locale);
};
