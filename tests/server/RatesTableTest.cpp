/*
 * Checks that RatesTable turns text into currency rates, or yields nothing and leaves the reason
 * in the caller's string.
 */
#include <gtest/gtest.h>

#include "server/RatesTable.h"

namespace relay {
namespace {

TEST(RatesTableTest, ReadsPairsWithCommentsAndEitherSeparator) {
    std::string error;
    const auto table = RatesTable::parse("# rates of 13 December\n\neur usd 1.25  # euro\nGBP,USD,\t1.5\r\n", &error);
    ASSERT_TRUE(table) << error;
    // Four lines of text leave two pairs: the comment line and the blank one add none.
    EXPECT_EQ(table->size(), 2u);
    EXPECT_EQ(table->rate("EUR", "USD"), 1.25);
    // Only GBP to USD was given, so the opposite direction is its reciprocal; the comparison is
    // exact, with no tolerance for rounding.
    EXPECT_EQ(table->rate("USD", "GBP"), 1.0 / 1.5);
    // Both have a rate to USD, yet no cross rate is worked out through it.
    EXPECT_EQ(table->rate("EUR", "GBP"), std::nullopt);
}

TEST(RatesTableTest, ALineThatIsNoRateStopsTheLoad) {
    struct Case {
        const char* text;
        const char* error;
    } const cases[] = {
        {"EUR USD\n", "line 1 is not \"FROM TO RATE\" with a positive rate"},
        {"EUR USD 1.2\nEUR USD 0\n", "line 2 is not \"FROM TO RATE\" with a positive rate"},
        {"EUR USD -1\n", "line 1 is not \"FROM TO RATE\" with a positive rate"},
        {"EUR USD 1.2x\n", "line 1 is not \"FROM TO RATE\" with a positive rate"},
        {"EURO USD 1.2\n", "line 1 is not \"FROM TO RATE\" with a positive rate"},
        {"EUR USD inf\n", "line 1 is not \"FROM TO RATE\" with a positive rate"},
        {"EUR USD 1 2\n", "line 1 is not \"FROM TO RATE\" with a positive rate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(RatesTable::parse(c.text, &error));
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    EXPECT_FALSE(RatesTable::load("/nonexistent/rates.txt", &error));
    EXPECT_EQ(error, "cannot read /nonexistent/rates.txt");
}

}  // namespace
}  // namespace relay
