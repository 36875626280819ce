// The decimal sign of a bank file comes from all its amounts; what the file leaves open is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/ledger/exchange/BankFileAmounts.h"

namespace {

using Reason = FISkipReason;

// An amount taken, as plain text, or the reason it was refused.
struct Expected {
    // Implicit, so that a brace list can mix amounts and reasons, as in {"-12.50",
    // Reason::OtherDecimalSign}. The refusal then keeps its default, which is not compared when an
    // amount was taken.
    Expected(const char* taken) : text(taken) {}  // NOLINT: the table reads better without a wrapper
    // A refusal leaves the text empty, which is what the comparison below uses for an outcome
    // without an amount.
    Expected(Reason reason) : refusal(reason) {}  // NOLINT
    std::string text;
    Reason refusal = Reason::UnreadableAmount;
};

// Each case feeds one file's amounts to a new BankFileAmounts and compares the outcomes by
// position. "-1.500" shows why the other amounts count: next to "-12,50" the point separates
// thousands and gives -1500.00, next to "-12.50" it is the decimal sign and gives -1.50, and with
// no amount to settle it, it is refused.
TEST(BankFileAmounts, TheFileDecidesItsDecimalSign) {
    struct Case {
        const char* name;
        std::vector<const char*> amounts;
        // The decimals the currency keeps: "-12.345" is refused with 2 and taken whole with 3.
        int decimals;
        bool withoutThousands;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {"decimal commas and round thousands",
         {"-12,50", "-1.234,00", "-1.500", "2.000"},
         2,
         false,
         {"-12.50", "-1234.00", "-1500.00", "2000.00"}},
        {"decimal points and round amounts",
         {"-12.50", "1,234.56", "-1.500", "2.000"},
         2,
         false,
         {"-12.50", "1234.56", "-1.50", "2.00"}},
        {"no amount shows the sign",
         {"-1.500", "2,000", "25", "1 250"},
         2,
         false,
         {Reason::AmbiguousAmount, Reason::AmbiguousAmount, "25.00", "1250.00"}},
        {"a format without thousands separators settles them",
         {"-1.500", "2,000", "25"},
         2,
         true,
         {"-1.50", "2.00", "25.00"}},
        {"more amounts show a comma: one with a point is refused",
         {"-12,50", "-3,20", "4.75", "1.500"},
         2,
         true,
         {"-12.50", "-3.20", Reason::OtherDecimalSign, "1500.00"}},
        {"as many show either: every amount that needs the sign is refused",
         {"-12,50", "4.75", "1.500", "7"},
         2,
         true,
         {Reason::OtherDecimalSign, Reason::OtherDecimalSign, Reason::AmbiguousAmount, "7.00"}},
        {"more decimals than cents",
         {"-12.345", "-0.005", "1.10", "0.500"},
         2,
         false,
         {Reason::ExcessDecimals, Reason::ExcessDecimals, "1.10", "0.50"}},
        {"dinars keep three decimals", {"-12.345", "-0.005", "0.500"}, 3, false, {"-12.345", "-0.005", "0.500"}},
        {"yen keep none", {"1,500,000", "-2,500", "0.5"}, 0, false, {"1500000", "-2500", Reason::ExcessDecimals}},
        {"yen: a reading with decimals is none",
         {"-1,500", "2,000", "-12,345", "25", "1.500"},
         0,
         false,
         {"-1500", "2000", "-12345", "25", Reason::ExcessDecimals}},
        {"yen: round thousands are thousands", {"-10,000", "-3,000", "25"}, 0, false, {"-10000", "-3000", "25"}},
        {"what reads no way",
         {"1e5", "-12.50", "12.50 EUR"},
         2,
         false,
         {Reason::UnreadableAmount, "-12.50", Reason::UnreadableAmount}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BankFileAmounts amounts(c.decimals, c.withoutThousands);
        for (const char* text : c.amounts) amounts.add(text);
        // The sign depends on the whole list, so the decision follows the last add() and precedes
        // the first amount().
        amounts.decide();
        // Stops the test on a table row of unequal lengths, since the loop below indexes both
        // lists with i.
        ASSERT_EQ(c.amounts.size(), c.expected.size());
        for (std::size_t i = 0; i < c.amounts.size(); ++i) {
            SCOPED_TRACE(c.amounts[i]);
            const BankFileAmounts::Outcome outcome = amounts.amount(i);
            // A refused amount compares as "", so a mismatch shows here both when a refusal was
            // expected and an amount came, and the other way round.
            EXPECT_EQ(outcome.amount ? outcome.amount->text : "", c.expected[i].text);
            if (!outcome.amount) {
                EXPECT_EQ(outcome.refusal, c.expected[i].refusal);
            }
        }
    }
}

}  // namespace
