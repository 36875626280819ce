/*
 * Checks how the text of a bank amount becomes a figure and how a figure is written again.
 * BankAmount::reading tries the text with a decimal point and with a decimal comma; read gives a
 * value only if at least one reading exists and the two do not differ. kept reads the amounts of
 * pending transactions, where plain text with a decimal point comes first.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Classes/ledger/exchange/BankAmount.h"

namespace {

TEST(BankAmount, ReadsTheFormsBanksWrite) {
    struct Case {
        const char* text;
        double value;
    };
    // With two kinds of separator the last one is the decimal: 1,234.56 and 1.234,56 are the same
    // amount. The no-break space literals are split because a hex escape would swallow the digits
    // that follow it.
    const Case cases[] = {
        {"-6.60", -6.6},
        {"+12", 12},
        {"\n -0.01 \r", -0.01},
        {".5", 0.5},
        {"12.", 12},
        {"0", 0},
        {"0125", 125},
        // A minus behind, debit and credit marks.
        {"120.00-", -120},
        {"120.00 DR", -120},
        {"120.00dr", -120},
        {"120.00 CR", 120},
        {"120 Cr", 120},
        // A decimal comma.
        {"-12,50", -12.5},
        {"12,5", 12.5},
        {"0,125", 0.125},
        {"1234,567", 1234.567},
        // Thousands: points, commas, blanks and the no-break spaces.
        {"1,234.56", 1234.56},
        {"-1.234,56", -1234.56},
        {"1 234.56", 1234.56},
        {"1 234,56", 1234.56},
        {"1\xC2\xA0"
         "234,56",
         1234.56},
        {"1\xE2\x80\xAF"
         "234\xE2\x80\xAF"
         "567,89",
         1234567.89},
        {"12.345.678,90", 12345678.90},
        {"1,234,567", 1234567},
        {"1 234", 1234},
        {"1.234.567 DR", -1234567},
        // A lone separator shows itself decimal when its whole part cannot be a group of thousands.
        {"0.500", 0.5},
        {"1234.567", 1234.567},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> value = BankAmount::read(c.text);
        ASSERT_TRUE(value.has_value());
        EXPECT_DOUBLE_EQ(*value, c.value);
    }
}

TEST(BankAmount, RefusesWhatItCannotReadWhole) {
    // A text is read whole or not at all: one sign or mark at most, groups of exactly three
    // digits, one kind of thousands separator, ASCII digits. "1,234" is refused because it has two
    // readings, 1.234 and 1234.
    const char* const cases[] = {
        "",       " ",      "-",        "+",           "DR",        "$12.00",       "12.5 EUR",
        "1e5",    "- 5",    "--5",      "-12.00-",     "-12.00 DR", "+5 CR",        "(12.00)",
        "1,234",  "12,345", "1.234.56", "1,23,456.00", "1,234 567", "1.234 567,89", "12 34",
        "1  234", "12 .5",  ",",        ".",           "12, rest",  "1,234.567,89", "0x10",
        "١٢٣",    "１２３", "12.5.",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(BankAmount::read(text).has_value());
    }
    // 1 followed by 400 zeros is beyond the range of a double.
    EXPECT_FALSE(BankAmount::read("1" + std::string(400, '0')).has_value());
    // This one would fit a double's range, so it is the length that refuses it.
    EXPECT_FALSE(BankAmount::read(std::string(30, '9') + "." + std::string(40, '9')).has_value()) << "too long";
}

// A lone point or comma before exactly three digits reads two ways, a thousand times apart; the
// text alone gives neither, the file decides (BankFileAmountsTest).
TEST(BankAmount, EachTextIsReadWithAPointAndWithAComma) {
    struct Case {
        const char* text;
        const char* withPoint;  // with three decimals; "" when it does not read so
        const char* withComma;
    };
    // "1.500" is 1.5 with a decimal point and 1500 with a decimal comma, where the point groups
    // thousands. "0.500" has no second reading, since a group of thousands cannot follow a lone 0.
    const Case cases[] = {
        {"1.500", "1.500", "1500.000"},
        {"-12,345", "-12345.000", "-12.345"},
        {"2.000", "2.000", "2000.000"},
        {"-1.234,00", "", "-1234.000"},
        {"1,234.56", "1234.560", ""},
        {"0.500", "0.500", ""},
        {"1 234", "1234.000", "1234.000"},
        {"-25", "-25.000", "-25.000"},
        {"12.5", "12.500", ""},
        {"1.234.567", "", "1234567.000"},
        {"$1.500", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const BankAmount::Reading reading = BankAmount::reading(c.text);
        EXPECT_EQ(reading.withPoint ? *reading.withPoint->text(3) : "", c.withPoint);
        EXPECT_EQ(reading.withComma ? *reading.withComma->text(3) : "", c.withComma);
        // Two readings that agree are not ambiguous: "1 234" gives 1234 both ways and is read. The
        // std::string makes this compare the characters, not the pointers.
        const bool both = *c.withPoint && *c.withComma && std::string(c.withPoint) != c.withComma;
        EXPECT_EQ(reading.ambiguous(), both);
        EXPECT_EQ(BankAmount::signShownBy(c.text), reading.shows());
        EXPECT_EQ(BankAmount::read(c.text).has_value(), reading.readable() && !both);
    }
}

TEST(BankAmount, AFigureIsWrittenWithTheCurrencysDecimalsOrNotAtAll) {
    // The result is dereferenced unchecked, so the texts used here must have a single value:
    // "1.500" would not do.
    const auto figure = [](const char* text) { return *BankAmount::reading(text).alone(); };
    EXPECT_EQ(figure("-1.500,5").text(2), "-1500.50");
    EXPECT_EQ(figure("12.5").text(0), std::nullopt) << "half a yen is no amount";
    EXPECT_EQ(figure("1500.00").text(0), "1500");
    // Two decimals cannot hold -0.004, and the figure is refused rather than rounded to zero.
    EXPECT_EQ(figure("-0.004").text(2), std::nullopt);
    EXPECT_EQ(figure("-0.004").text(3), "-0.004");
    EXPECT_EQ(figure("-0,00").text(2), "0.00") << "zero has no sign";
    EXPECT_EQ(figure("-0.005").negated().text(3), "0.005");
}

// A pending transaction keeps its amount as plain text; one kept before keeps the bank's text.
TEST(BankAmount, KeptAmountsArePlainTextOrTheBanksOwn) {
    const auto kept = [](const char* text) {
        const auto figure = BankAmount::kept(text);
        // No row expects -1e9, so a refused text fails its comparison.
        return figure ? figure->value() : -1e9;
    };
    EXPECT_DOUBLE_EQ(kept("-1500.00"), -1500);
    EXPECT_DOUBLE_EQ(kept("12.345"), 12.345) << "plain text has a decimal point";
    EXPECT_DOUBLE_EQ(kept("1 200,00"), 1200);
    EXPECT_DOUBLE_EQ(kept("100.00 DR"), -100);
    // Not plain text, so it is read as the bank's own, where it could be 1.5 or 1500.
    EXPECT_FALSE(BankAmount::kept("1,500").has_value());
    EXPECT_FALSE(BankAmount::kept("20.00 EUR").has_value());
}

}  // namespace
