/*
 * Checks how typed numbers become plain text with a point, how plain text is written for a locale,
 * and how doubles are rounded to a number of decimals. The reading tests compare the result's kind
 * as well as its text, since a typed text may have one meaning, several or none. Writing and
 * reading are also checked against each other, so that what a locale is shown can be typed back.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/foundation/DecimalText.h"

namespace {

// "\u202f" is a narrow no-break space (French grouping); "\u066b" and "\u066c" are the Arabic decimal
// and grouping signs, "\u0660".."\u0669" the Arabic-Indic digits, "\u06f0".."\u06f9" the Persian ones,
// "\u2212" the minus sign. A number reads as its plain text, two meanings as "a|b", no number as "".
// A comma-decimal locale's comma is a decimal sign and nothing else; plain digits with a point are
// read where the locale's own signs cannot read the text.
TEST(DecimalText, TypedNumbersAreReadInEveryWritingThatCanReadThem) {
    // In de_DE "1.234" fits the locale's own grouping and reads as 1234, while "12.50" does not,
    // because a group needs three digits, so it falls back to the plain reading 12.5. In fr_FR the
    // point is no sign of the locale's own, so "1.234" stays 1.234. Plain text is normalised:
    // "007.10" becomes "7.1" and "-0" becomes "0". The "\xff" literal is split before "12" because
    // the compiler would otherwise take those digits as part of the hex escape.
    const struct {
        const char* locale;
        const char* typed;
        const char* read;
    } cases[] = {
        {"de_DE", "1.234,5", "1234.5"},
        {"de_DE", "12,50", "12.5"},
        {"de_DE", "12.50", "12.5"},
        {"de_DE", " -3 ", "-3"},
        {"de_DE", "-0", "0"},
        {"de_DE", "1.234", "1234"},
        {"de_DE", "2,500", "2.5"},
        {"de_DE", "1,234.5", ""},
        {"de_DE", "1,234", "1.234"},
        {"fr_FR", "1,234", "1.234"},
        {"fr_FR", "12.50", "12.5"},
        {"fr_FR", "1.234", "1.234"},
        {"ru_RU", "1,234", "1.234"},
        {"es_ES", "1,5", "1.5"},
        {"sv_SE", "\u221212,50", "-12.5"},
        {"en_AT", "1,234", "1.234|1234"},
        {"de_DE", "1.2.3", ""},
        {"fr_FR", "1 234,5", "1234.5"},
        {"fr_FR", "1\u202f234,5", "1234.5"},
        {"fr_FR", "0,005", "0.005"},
        {"de_DE", "0,500", "0.5"},
        {"fr_CH", "1\u202f234.50", "1234.5"},
        {"ar_KW", "\u0661\u066c\u0662\u0663\u0664\u066b\u0665", "1234.5"},
        {"ar_KW", "\u0661\u066b\u0662\u0663\u0664", "1.234"},
        {"ar_KW", "1.234", "1.234"},
        {"ar_KW", "1,5", ""},
        {"ar_EG", "\u0661\u066c\u0662\u0663\u0664\u066b\u0665\u0660\u0660", "1234.5"},
        {"ar_LB", "1.234", "1234"},
        {"fa_IR", "\u200e\u2212\u06f1\u06f2\u06f3\u06f4\u066b\u06f5", "-1234.5"},
        {"fa_IR", "1,234.5", "1234.5"},
        {"en_US", "1.234", "1.234"},
        {"en_US", "1,234.5", "1234.5"},
        {"en_US", "1,5", ""},
        {"en_US", ".5", "0.5"},
        {"en_US", "5.", "5"},
        {"en_US", "007.10", "7.1"},
        {"en_US", ",5", ""},
        {"en_US", "1,", ""},
        {"en_US", "1,,234", ""},
        {"en_US", "", ""},
        {"en_US", ".", ""},
        {"en_US", "12abc", ""},
        {"en_US", "1e3", ""},
        {"en_US", "-", ""},
        {"en_US",
         "\xff"
         "12",
         ""},
        {"en_IN", "12,34,567", "1234567"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " [" + c.typed + "]");
        const fnd::TypedNumber n = fnd::DecimalText::read(c.typed, c.locale);
        std::string read = n.plain;
        // For "1,234" in en_AT plain is empty and the two meanings join to "1.234|1234". A single
        // reading must leave meanings empty, or a bar would appear here and fail the comparison.
        for (const auto& meaning : n.meanings) read += (read.empty() ? "" : "|") + meaning;
        EXPECT_EQ(read, c.read);
        // The expected kind follows from the joined text: empty means no number, a bar means more
        // than one meaning.
        EXPECT_EQ(n.kind, read.empty()                          ? fnd::TypedNumber::Kind::NotANumber
                          : read.find('|') != std::string::npos ? fnd::TypedNumber::Kind::Ambiguous
                                                                : fnd::TypedNumber::Kind::Number);
    }
}

TEST(DecimalText, ASignKnownToBeTheDecimalSignLeavesOnlyTheWritingsThatReadItSo) {
    // The third argument is the position of the decimal sign, counted from 0. In "1.234" position
    // 1 is the point, which turns the usual German 1234 into 1.234.
    EXPECT_EQ(fnd::DecimalText::read("1,234", "de_DE", 1).plain, "1.234");
    EXPECT_EQ(fnd::DecimalText::read("1.234", "de_DE", 1).plain, "1.234");
    EXPECT_EQ(fnd::DecimalText::read("1.234,5", "de_DE", 5).plain, "1234.5");
    // Position 3 holds the digit 3, not a sign, so no writing fits.
    EXPECT_EQ(fnd::DecimalText::read("1,234", "de_DE", 3).kind, fnd::TypedNumber::Kind::NotANumber);
    EXPECT_EQ(fnd::DecimalText::latinDecimalSign("de_DE"), ",");
    EXPECT_EQ(fnd::DecimalText::latinDecimalSign("en_US"), ".");
    // Kuwait's own decimal sign is the Arabic one, but among Latin signs it takes the point,
    // whereas Lebanon takes the comma.
    EXPECT_EQ(fnd::DecimalText::latinDecimalSign("ar_KW"), ".");
    EXPECT_EQ(fnd::DecimalText::latinDecimalSign("ar_LB"), ",");
}

TEST(DecimalText, PlainTextIsWrittenInTheLocaleWithEveryDigitAndReadsBack) {
    // Writing adds no grouping and keeps a trailing zero, so "-1234.50" becomes "-1234,50";
    // reading it back drops the zero, which is why the read column can differ from the plain one.
    const struct {
        const char* locale;
        const char* plain;
        const char* written;
        const char* read;
    } cases[] = {
        {"de_DE", "-1234.50", "-1234,50", "-1234.5"},
        {"fr_FR", "100.55", "100,55", "100.55"},
        {"en_US", "1234.5", "1234.5", "1234.5"},
        {"ja_JP", "1235", "1235", "1235"},
        {"ar_KW", "1.234", "\u0661\u066b\u0662\u0663\u0664", "1.234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.plain);
        EXPECT_EQ(fnd::DecimalText::write(c.plain, c.locale), c.written);
        EXPECT_EQ(fnd::DecimalText::read(c.written, c.locale).plain, c.read);
    }
    EXPECT_EQ(fnd::DecimalText::write("12,5", "de_DE"), "12,5") << "not plain: as it is";
}

TEST(DecimalText, RoundingIsThatOfTheAmountsPlainTextHalfAwayFromZero) {
    EXPECT_EQ(fnd::DecimalText::plain(100.55, 0), "101");
    EXPECT_EQ(fnd::DecimalText::plain(1.234, 3), "1.234");
    // As the shortest text of the double reads, a half away from zero: 2.675 is stored just below
    // itself and 0.125 exactly; printf would write 2.67 and 0.12.
    EXPECT_EQ(fnd::DecimalText::rounded(2.675, 2), 2.68);
    EXPECT_EQ(fnd::DecimalText::rounded(0.125, 2), 0.13);
    // Away from zero means downwards for a negative amount.
    EXPECT_EQ(fnd::DecimalText::plain(-0.4185, 3), "-0.419");
    EXPECT_EQ(fnd::DecimalText::plain(244.5, 0), "245");
    // The sign survives rounding to zero here, unlike in read, where "-0" becomes "0".
    EXPECT_EQ(fnd::DecimalText::plain(-0.004, 2), "-0.00");
    // The carry runs through every digit and adds one in front.
    EXPECT_EQ(fnd::DecimalText::plain(9.995, 2), "10.00");
    EXPECT_EQ(fnd::DecimalText::rounded(1.234, 3), 1.234);
    // So large a double has no decimals to round and must come back unchanged.
    EXPECT_EQ(fnd::DecimalText::rounded(1e20, 2), 1e20);
}

}  // namespace
