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
//   1 234,56   1 234.56              no-break spaces French banks write); the last separator that is
//                                    followed by other than exactly three digits, or the only one of
//                                    two kinds, is the decimal separator
//   1.234 (one point)               the point is always a decimal point when it stands alone
//   .5   12.                        a missing whole or fractional part reads as 0
// Refused: "1,234" (a lone comma before three digits could be either), "1e5", "$12.00",
// "12.5 EUR", "- 5", "-12.00 DR" (two signs), groups of other than three digits ("1,23,456.00"),
// an empty text, and anything too large to be a finite number.
#include <optional>
#include <string_view>

class BankAmount {
public:
    static std::optional<double> read(std::string_view text);
};
