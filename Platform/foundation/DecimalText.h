#pragma once
// Decimal numbers as a locale writes them, for the fields and the pad a person types amounts into: the
// locale's decimal sign, grouping and digits ("1.234,5" in German, "1 234,5" in French, "١٬٢٣٤٫٥" in
// Arabic). Plain decimal text is what printf writes in the C locale ("-1234.50").
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace fnd {

// What a typed text says as a number.
struct TypedNumber {
    enum class Kind { Number, NotANumber, Ambiguous };
    Kind kind = Kind::NotANumber;
    // A number: its plain decimal text, without grouping, leading zeros or trailing decimal zeros
    // ("-1234.5", "0", "12").
    std::string plain;
    // Ambiguous: each value the text could mean, as plain decimal text, the locale's reading first.
    std::vector<std::string> meanings;
};

class DecimalText {
public:
    // The whole of `text` (blanks and direction marks around it aside) read as a typed number. Digits
    // of any script count ("١٢" is 12); a leading "-" or "−" makes it negative. A text is read as the
    // locale writes numbers, from ICU's number formats of it: its decimal and grouping signs (any blank
    // for a blank, either apostrophe for an apostrophe) for numbers and, where they differ, for amounts
    // (Swiss French writes "1 234,5" but "1 234.50 CHF"), and in Latin digits where its own are others
    // (Arabic "١٬٢٣٤٫٥" and "1,234.5"). No other writing gives a sign a meaning: a comma in a
    // comma-decimal locale is a decimal sign and nothing else. Where none of these writings can read a
    // text, plain digits with a point ("1234.5") can: "12.50" is 12.5 in German, whose "." groups
    // thousands, but "1.234" there is 1234.
    //
    // Grouping must fall where the writing puts it: groups of the locale's own sizes ("12,34,567" in
    // Indian English), so "12.50" is never German grouping. The text is a number when the writings
    // that can read it all read one value; it is ambiguous when two read different values (English in
    // Austria writes numbers "1.234,5" and amounts "1,234.50": "1,500" is 1.5 or 1500), and no number
    // when none can read it ("1,500.00" in German and "1,5" in English).
    //
    // `decimalSignAt`, when given, is the byte offset in `text` of a sign known to be the decimal sign
    // (the amount pad's own key put it there): only writings that read it so count. An empty locale is
    // the device's.
    static TypedNumber read(const std::string& text, const std::string& locale,
                            std::optional<std::size_t> decimalSignAt = std::nullopt);
    // Every character that writes the digit `value` (0 to 9) in some script, as `read` counts digits:
    // "7", "\u0667" (Arabic), "\u06f7" (Persian), "\uff17" (full width), "\u096d" (Devanagari), ...
    static const std::vector<std::string>& digitsWriting(int value);
    // The decimal sign the locale writes numbers in Latin digits with, when it is "." or ","; else "."
    // (the point a Latin keyboard types, which the locale cannot read otherwise).
    static std::string latinDecimalSign(const std::string& locale);
    // The signs other than digits and a minus that a keyboard types into a number: every decimal and
    // grouping sign of the locale's writings (the space bar's blank aside), and those of other writings
    // a keyboard has keys for (".", ",", "'", "’", "٫", "٬"), so that none is lost before `read` judges it.
    static std::vector<std::string> separatorsTyped(const std::string& locale);
    // The signs that make a typed number negative: "-" and "−".
    static std::vector<std::string> minusSigns();
    // A plain decimal text as the locale writes it, every digit kept, without grouping unless asked. A
    // text that is not plain decimal is answered as it is.
    static std::string write(const std::string& plain, const std::string& locale, bool grouped = false);
    // The plain text of `value` with exactly `decimals` decimals: its shortest decimal text rounded half
    // away from zero, as the ledger rounds amounts (2.675 is "2.68", 0.125 is "0.13" where printf
    // writes "2.67" and "0.12"). A negative value keeps its sign, as printf's does ("-0.00").
    static std::string plain(double value, int decimals);
    // `value` as its plain text with `decimals` decimals reads back: rounded the way every amount text
    // is, without a text in between.
    static double rounded(double value, int decimals);
};

}  // namespace fnd
