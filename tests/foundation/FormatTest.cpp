/*
 * Checks the printf-like formatter, including its %@ conversion, and the doubling of single quotes
 * that lets text stand inside an SQL literal.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "Platform/foundation/Format.h"

namespace {

struct FormatCase {
    const char* name;
    // Holds the finished text, so the formatting runs while the table is built, before the loop
    // names a case.
    std::string got;
    const char* want;
};

TEST(Format, ConversionsOfTheAppsFormatStrings) {
    // A precision on %d pads with zeros, so 7 under %.4d gives 0007, and a %@ without an argument
    // leaves nothing behind.
    const FormatCase cases[] = {
        {"object", fnd::format("%@: %@ [%s].\n", "Couldn't", "SELECT 1", "no such table"),
         "Couldn't: SELECT 1 [no such table].\n"},
        {"integer", fnd::format("%d.jpg", 42), "42.jpg"},
        {"padded", fnd::format("%.4d-%.2d", 7, 3), "0007-03"},
        {"two decimals", fnd::format("%.2f", 1234.5), "1234.50"},
        {"plain real", fnd::format("%f", 0.25), "0.250000"},
        {"percent", fnd::format("100%% of %d", 5), "100% of 5"},
        {"number as object", fnd::format("key = %@", 12), "key = 12"},
        {"missing argument", fnd::format("a%@b"), "ab"},
        {"long", fnd::format("%ld/%lld", 3L, 4LL), "3/4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(Format, SqlTextHasItsQuotesDoubled) {
    EXPECT_EQ(fnd::sqlEscape("O'Brien's"), "O''Brien''s");
    EXPECT_EQ(fnd::sqlQuote("x'); DROP TABLE Expense;--"), "'x''); DROP TABLE Expense;--'");
    // Escaping gives "a''''b''", and each pair then shrinks back to one quote.
    EXPECT_EQ(fnd::sqlUnescape(fnd::sqlEscape("a''b'")), "a''b'");
    // Each doubled quote becomes one; a quote alone stays.
    const std::pair<std::string, std::string> unescaped[] = {
        {"", ""},
        {"plain", "plain"},
        {"'", "'"},
        {"''", "'"},
        {"'''", "''"},
        {"''''", "''"},
        {"a'b", "a'b"},
        {"O''Brien''s", "O'Brien's"},
        {"end''", "end'"},
        {"''start", "'start"},
        {"caf\xc3\xa9 ''\xf0\x9f\x98\x80''", "caf\xc3\xa9 '\xf0\x9f\x98\x80'"},
    };
    // Pairs are taken from the left: in "'''" the first two become one and the third stays, giving
    // two.
    for (const auto& [text, plain] : unescaped) EXPECT_EQ(fnd::sqlUnescape(text), plain) << text;
}

}  // namespace
