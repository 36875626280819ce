#pragma once
// Reads the amount of a bank transaction as banks write it, in OFX files and downloads and in CSV
// statements alike. An amount is read whole or not at all: a text with anything besides the number
// and its sign gives nothing, so that no amount is ever taken for another.
//
// Accepted forms, with blanks around the whole allowed:
//   -120.00   +120.00   120.00-     a sign in front or a minus behind
//   120.00 DR   120.00 CR           debit (money out) and credit (money in), any case, blank optional
//   12,50   -12,50                  a decimal comma
//   1,234.56   1.234,56             thousands separated by points, commas or blanks (also the
//   1 234,56   1 234.56              no-break spaces French banks write) in groups of three after a
//                                    first group of one to three digits that does not begin with 0
//   .5   12.                        a missing whole or fractional part reads as 0
// Refused: "1e5", "$12.00", "12.5 EUR", "- 5", "-12.00 DR" (two signs), groups of other than three
// digits ("1,23,456.00"), an empty text, and anything too long to be an amount.
//
// A text is read twice, once with a decimal point and once with a decimal comma (the other sign and
// blanks then separate thousands). Most texts read one way only, or both ways alike ("1 234", "-25").
// A lone separator before exactly three digits ("1.500", "-12,345") reads both ways, as two
// figures a thousand times apart: only the rest of the file can tell which it is (see
// BankFileAmounts), and the text alone gives nothing.
#include <optional>
#include <string>
#include <string_view>

class BankAmount {
public:
    enum class DecimalSign { Point, Comma };

    // An amount as digits: exact, whatever its number of decimals.
    struct Figure {
        bool negative = false;
        std::string whole;     // digits, without leading zeros ("" for 0)
        std::string fraction;  // digits, without trailing zeros

        // Plain text with exactly `decimals` decimals ("-1500.00", "12.345", "7"); nothing when the
        // figure has a non-zero digit beyond them. Zero is never negative.
        std::optional<std::string> text(int decimals) const;
        double value() const;
        Figure negated() const;
        bool operator==(const Figure&) const = default;
    };

    // The two readings of one text.
    struct Reading {
        std::optional<Figure> withPoint;  // read with a decimal point
        std::optional<Figure> withComma;  // read with a decimal comma

        bool readable() const { return withPoint || withComma; }
        // It reads both ways, as two different figures.
        bool ambiguous() const { return withPoint && withComma && *withPoint != *withComma; }
        // The decimal sign the text shows by itself: the one way it reads.
        std::optional<DecimalSign> shows() const;
        // The figure under a decimal sign.
        const std::optional<Figure>& with(DecimalSign sign) const;
        // The figure the text gives by itself: its one figure, nothing when it is ambiguous or unreadable.
        std::optional<Figure> alone() const;
        // The figure of an ambiguous text whose lone separator is taken as the decimal sign, as a format
        // without thousands separators writes amounts.
        std::optional<Figure> withoutThousands() const;
        // The reading of an amount in a currency without decimals, which writes none: a lone separator
        // before exactly three digits can only group thousands, whatever the digits ("-1,500" yen is
        // -1500, never -1.5, and "-10,000" is -10000, never -10).
        Reading inWholeUnits() const;

        char loneSeparator = 0;  // '.' or ',' when the text holds exactly one of them
    };

    static Reading reading(std::string_view text);
    // reading(text).shows(), without writing the figures.
    static std::optional<DecimalSign> signShownBy(std::string_view text);

    // The value of a text read alone: nothing when it cannot be read or reads both ways.
    static std::optional<double> read(std::string_view text);

    // The figure of an amount text kept in a pending bank transaction: plain decimal text
    // ("-1500.00", "12.345", as Figure::text writes it), or, for a transaction kept before amounts were
    // written so, the text as the bank sent it, read alone.
    static std::optional<Figure> kept(std::string_view text);
};
