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
        // A point standing alone is a decimal point, even before three digits.
        {"1.234", 1.234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> value = BankAmount::read(c.text);
        ASSERT_TRUE(value.has_value());
        EXPECT_DOUBLE_EQ(*value, c.value);
    }
}

TEST(BankAmount, RefusesWhatItCannotReadWhole) {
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
    EXPECT_FALSE(BankAmount::read("1" + std::string(400, '0')).has_value());
    EXPECT_FALSE(BankAmount::read(std::string(30, '9') + "." + std::string(40, '9')).has_value()) << "too long";
}

}  // namespace
