#pragma once
// Amounts and rates as the entry screens hold them: texts typed or shown, read as numbers.
#include <string>

class AmountText {
public:
    // The number at the start of `text` (optional sign, digits, one point, digits), in the C
    // locale: 0 for an empty or non-numeric text. "12.50abc" is 12.5; "inf" and "0x10" are 0.
    static double value(const std::string& text);
    // Whether the whole of `text` is a finite number as the ledger stores amounts: an optional
    // minus, digits with at most one point, at least one digit.
    static bool isNumber(const std::string& text);
    // The shortest text that reads back as exactly `x`.
    static std::string fullPrecision(double x);
    // A rate as a caption shows it: the text itself when short, else six decimals.
    static std::string rateCaption(const std::string& text, double rate);
};
