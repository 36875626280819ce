#pragma once
// Decimal numbers as a locale writes them, for the fields a person types amounts into: the locale's
// decimal sign, grouping and digits ("1.234,5" in German, "1 234,5" in French, "١٬٢٣٤٫٥" in Arabic).
// Plain decimal text is what printf writes in the C locale ("-1234.50").
#include <optional>
#include <string>

namespace fnd {

class DecimalText {
public:
    // The whole of `text` (blanks around it aside) read as the locale writes a number: "1.234" in German
    // is 1234, in English 1.234. Nothing when it is no finite number in that writing. An empty locale is
    // the device's.
    static std::optional<double> read(const std::string& text, const std::string& locale);
    // A plain decimal text as the locale writes it, every digit kept, without grouping. A text that is
    // not plain decimal is answered as it is.
    static std::string write(const std::string& plain, const std::string& locale);
    // The plain text of `value` with exactly `decimals` decimals, as printf("%.*f") writes it.
    static std::string plain(double value, int decimals);
    // `value` as its plain text with `decimals` decimals reads back: rounded the way every amount text
    // is, without a text in between.
    static double rounded(double value, int decimals);
};

}  // namespace fnd
