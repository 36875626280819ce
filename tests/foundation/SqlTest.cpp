/*
 * Checks how SQL text is built from a format and typed arguments. Each argument has a kind, the
 * format check compares kinds with placeholders, and the builder then writes the argument as a
 * quoted literal, a number or a raw fragment. Text that must stand unquoted goes through a
 * fragment, or through sqlNumber() when it should be a plain decimal. The check also works in
 * constant expressions, so some cases are settled at compile time.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "Platform/foundation/Sql.h"

namespace {

using fnd::SqlArgKind;
using fnd::SqlFormatProblem;

// A scoped enumeration does not convert to int by itself, so it shows that %d takes the underlying
// value, here 7.
enum class Code { Seven = 7 };

TEST(Sql, ArgumentsTakeTheirSqlForm) {
    struct Case {
        const char* name;
        std::string got;
        const char* want;
    };
    const std::string evil = "x'); DROP TABLE Expense; --";
    // Quotes inside text are doubled, so Bob's becomes 'Bob''s' and cannot end its literal. The
    // largest uint64 must print unsigned, not as -1. With %.0f, 2.5 gives 2 because an exact tie
    // rounds to the even digit. NaN has no SQL literal and becomes NULL, and %% leaves one percent
    // sign.
    const Case cases[] = {
        {"text is a quoted literal", fnd::sql("SELECT key FROM Payee WHERE name = %@;", std::string("Bob's")),
         "SELECT key FROM Payee WHERE name = 'Bob''s';"},
        {"injected text stays one literal", fnd::sql("UPDATE Payee SET notes = %@;", evil),
         "UPDATE Payee SET notes = 'x''); DROP TABLE Expense; --';"},
        {"empty text", fnd::sql("VALUES(%@)", ""), "VALUES('')"},
        {"integers and enumerations", fnd::sql("%d %d %d", -3, std::numeric_limits<std::uint64_t>::max(), Code::Seven),
         "-3 18446744073709551615 7"},
        {"reals in the C locale", fnd::sql("%f|%.2f|%.0f|%.6f", 0.25, 1234.5, 2.5, -1.0),
         "0.250000|1234.50|2|-1.000000"},
        {"a real that is no number", fnd::sql("SET amount = %f", std::numeric_limits<double>::quiet_NaN()),
         "SET amount = NULL"},
        {"fragments stand as written",
         fnd::sql("SELECT %@ FROM %@;", fnd::SqlFragment("name"), fnd::SqlFragment("Payee")),
         "SELECT name FROM Payee;"},
        {"numbers inside a quoted modifier", fnd::sql("date('now', '%d months')", -2), "date('now', '-2 months')"},
        {"percent signs", fnd::sql("strftime('%%w', %@) LIKE '%%a'", "2024-01-01"),
         "strftime('%w', '2024-01-01') LIKE '%a'"},
        {"a fragment made by the same rules", fnd::sql("WHERE %@", fnd::sqlFragment("name = %@", "it's")),
         "WHERE name = 'it''s'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(Sql, OnlyPlainDecimalTextBecomesANumber) {
    // Accepted text is kept character for character: "7." and ".5" are not rewritten, and "12.50"
    // keeps its last zero.
    for (const char* number : {"12.50", "-3", "0", ".5", "7.", "-0.25"}) {
        SCOPED_TRACE(number);
        const auto fragment = fnd::sqlNumber(number);
        ASSERT_TRUE(fragment);
        EXPECT_EQ(fragment->str(), number);
    }
    // Signs other than one leading minus, exponents, spaces, commas and hex are refused, and so is
    // a sign or a point without a digit. A refusal is an empty result, so the caller has to test
    // it before use.
    for (const char* text :
         {"", "-", ".", "1.2.3", "1e5", "+1", " 1", "1 ", "1,5", "12; DROP TABLE Expense", "0x10", "--1", "1-"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(fnd::sqlNumber(text));
    }
}

// The same check that stops a wrong call from building.
TEST(Sql, FormatsThatDoNotFitTheirArgumentsAreFound) {
    constexpr auto I = SqlArgKind::Integer, R = SqlArgKind::Real, T = SqlArgKind::Text, F = SqlArgKind::Fragment;
    struct Case {
        const char* format;
        std::vector<SqlArgKind> args;
        SqlFormatProblem want;
    };
    // A text placeholder inside quotes is refused even for a fragment, while %d may stand there,
    // as in '%d days'. In 'it''s %@' the doubled quote does not close the literal, so the
    // placeholder still counts as inside. "%.f" lacks its digit and "100%" ends on a bare percent
    // sign; both are unknown placeholders.
    const Case cases[] = {
        {"SELECT %d, %@, %.2f, %@;", {I, T, R, F}, SqlFormatProblem::None},
        {"'%d days' %%", {I}, SqlFormatProblem::None},
        {"SELECT %d;", {I, I}, SqlFormatProblem::MoreArgumentsThanPlaceholders},
        {"SELECT 1;", {T}, SqlFormatProblem::MoreArgumentsThanPlaceholders},
        {"SELECT %d, %d;", {I}, SqlFormatProblem::MorePlaceholdersThanArguments},
        {"key = %d", {T}, SqlFormatProblem::ArgumentDoesNotFitItsPlaceholder},
        {"amount = %f", {I}, SqlFormatProblem::ArgumentDoesNotFitItsPlaceholder},
        {"name = %@", {I}, SqlFormatProblem::ArgumentDoesNotFitItsPlaceholder},
        {"name = '%@'", {T}, SqlFormatProblem::TextPlaceholderInsideQuotes},
        {"'it''s %@'", {F}, SqlFormatProblem::TextPlaceholderInsideQuotes},
        {"name = %s", {T}, SqlFormatProblem::UnknownPlaceholder},
        {"%.f", {R}, SqlFormatProblem::UnknownPlaceholder},
        {"100%", {}, SqlFormatProblem::UnknownPlaceholder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(fnd::sqlFormatProblem(c.format, c.args), c.want);
    }
    // Compiles only while the check stays constexpr and accepts an array of kinds as well as the
    // vector used above.
    static_assert(fnd::sqlFormatProblem("%d", std::array{SqlArgKind::Text}) ==
                  SqlFormatProblem::ArgumentDoesNotFitItsPlaceholder);
}

TEST(Sql, ArgumentTypesHaveTheirKinds) {
    static_assert(fnd::sqlArgKindOf<int>() == SqlArgKind::Integer);
    static_assert(fnd::sqlArgKindOf<Code>() == SqlArgKind::Integer);
    static_assert(fnd::sqlArgKindOf<float>() == SqlArgKind::Real);
    // References, const and array bounds must not change the kind: a const std::string& and a
    // char[4] are both text.
    static_assert(fnd::sqlArgKindOf<const std::string&>() == SqlArgKind::Text);
    static_assert(fnd::sqlArgKindOf<char[4]>() == SqlArgKind::Text);
    static_assert(fnd::sqlArgKindOf<fnd::SqlFragment>() == SqlArgKind::Fragment);
    EXPECT_EQ(fnd::sqlLiteral("O'Brien"), "'O''Brien'");
    // Identifiers are wrapped in double quotes and double the ones inside, whereas literals do the
    // same with single quotes.
    EXPECT_EQ(fnd::sqlIdentifier("my \"table\"; DROP"), "\"my \"\"table\"\"; DROP\"");
}

}  // namespace
