/*
 * Checks that a value bound through WriteStatement is stored exactly as if it had been written
 * into the SQL text, by inserting it both ways and comparing value and storage type. The remaining
 * tests cover the prepared statements behind it: a text is prepared once per connection and kept,
 * a nested use of a text still being read gets a separate statement, and a wrong number of values
 * makes the statement fail before it changes the table.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

#include "Classes/ledger/sync/WriteStatement.h"
#include "Platform/foundation/Sql.h"
#include "SyncTestSupport.h"

namespace {

using namespace synctest;

class WriteStatementTest : public SyncTest {};

TEST_F(WriteStatementTest, ValuesAreBoundAsTheStatementBuilderWouldWriteThem) {
    struct Case {
        const char* name;
        std::string viaBuilder;  // the same value written by fnd::sql
        // Wrapped in a function so that the insert happens in the loop, after the table was
        // emptied for its case, and not while the array is built.
        std::function<bool()> viaBinding;
    };
    // For 100.0 / 3 both rows must hold 33.333333. Binding the double unrounded would store more
    // digits, and the two rows would differ.
    const Case cases[] = {
        {"text keeps its quotes", fnd::sql("INSERT INTO Payee(name) VALUES(%@);", "Bob's'); DROP TABLE Payee; --"),
         [] {
             return WriteStatement("INSERT INTO Payee(name) VALUES(?);", std::string("Bob's'); DROP TABLE Payee; --"))
                 .run();
         }},
        {"a real is rounded to six decimals", fnd::sql("INSERT INTO Payee(name) VALUES(%f);", 100.0 / 3),
         [] { return WriteStatement("INSERT INTO Payee(name) VALUES(?);", 100.0 / 3).run(); }},
        {"a real that is not finite is NULL",
         fnd::sql("INSERT INTO Payee(name) VALUES(%f);", std::numeric_limits<double>::infinity()),
         [] {
             return WriteStatement("INSERT INTO Payee(name) VALUES(?);", std::numeric_limits<double>::infinity()).run();
         }},
        {"an integer", fnd::sql("INSERT INTO Payee(name) VALUES(%d);", -42),
         [] { return WriteStatement("INSERT INTO Payee(name) VALUES(?);", -42).run(); }},
        {"nullopt is NULL", "INSERT INTO Payee(name) VALUES(NULL);",
         [] { return WriteStatement("INSERT INTO Payee(name) VALUES(?);", std::nullopt).run(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("DELETE FROM Payee;");
        run(c.viaBuilder);
        ASSERT_TRUE(c.viaBinding());
        // Checked first, because a single row would also pass the distinct count below.
        ASSERT_EQ(number("SELECT count(*) FROM Payee;"), 2);
        // quote() turns NULL into a text. Without it the concatenation would be NULL,
        // count(DISTINCT) would skip it, and the NULL cases would give 0 instead of 1.
        EXPECT_EQ(number("SELECT count(DISTINCT quote(name) || typeof(name)) FROM Payee;"), 1) << "stored alike";
    }
}

// A column of text keeps a number as the text of the value it was stored as: an integer, or a real.
TEST_F(WriteStatementTest, ANumberIsBoundAsTheValueItsTextWrittenIntoTheStatementStandsFor) {
    // The forms differ in what SQLite makes of them: 12 is an integer, 12.50 a real that is kept
    // as 12.5, and the twenty nines exceed 64 bits and so become a real as well.
    for (const char* text : {"12.50", "12", "-3", ".5", "-.25", "5.0", "0.1234567", "99999999999999999999", "-0"}) {
        SCOPED_TRACE(text);
        run("DELETE FROM Payee;");
        // The result is dereferenced unchecked, so each text in the list has to be one that
        // sqlNumber accepts.
        run(fnd::sql("INSERT INTO Payee(name) VALUES(%@);", *fnd::sqlNumber(text)));
        ASSERT_TRUE(WriteStatement("INSERT INTO Payee(name) VALUES(?);", WriteStatement::Number{text}).run());
        EXPECT_EQ(number("SELECT count(DISTINCT quote(name) || typeof(name)) FROM Payee;"), 1)
            << value("SELECT group_concat(quote(name), ' / ') FROM Payee;");
    }
}

TEST_F(WriteStatementTest, ATextIsPreparedOnceAndKept) {
    // Statements may already be kept from earlier work, so only the growth is compared.
    const std::size_t before = WriteStatement::keptCount();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(WriteStatement("INSERT INTO Payee(name) VALUES(?);", "kept").run());
    EXPECT_EQ(WriteStatement::keptCount(), before + 1);
    EXPECT_EQ(number("SELECT count(*) FROM Payee WHERE name = 'kept';"), 3);

    // A new connection (a fresh ledger) prepares its statements afresh.
    openFreshDatabase();
    EXPECT_TRUE(WriteStatement("INSERT INTO Payee(name) VALUES(?);", "fresh").run());
    EXPECT_EQ(value("SELECT name FROM Payee;"), "fresh");
}

TEST_F(WriteStatementTest, ANestedUseOfTheSameTextGetsAStatementOfItsOwn) {
    run("INSERT INTO Payee(name) VALUES('a'); INSERT INTO Payee(name) VALUES('b');");
    std::vector<std::string> pairs;
    // The outer statement is still between rows when the inner one is made from the same text.
    // Sharing one prepared statement would rebind it and lose the outer position. Outer a pairs
    // with a and b, outer b only with b.
    WriteStatement outer("SELECT name FROM Payee WHERE name >= ? ORDER BY name;", "a");
    while (outer.step()) {
        WriteStatement inner("SELECT name FROM Payee WHERE name >= ? ORDER BY name;", outer->columnText(0));
        while (inner.step()) pairs.push_back(outer->columnText(0) + inner->columnText(0));
    }
    EXPECT_EQ(pairs, (std::vector<std::string>{"aa", "ab", "bb"}));
}

TEST_F(WriteStatementTest, AValueCountThatDoesNotFitFails) {
    WriteStatement surplus("INSERT INTO Payee(name) VALUES(?);", "a", "b");
    EXPECT_FALSE(surplus.ok());
    EXPECT_FALSE(surplus.run());
    EXPECT_EQ(surplus.errorText(), "2 values for 1 parameters");
    // SQLite treats an unbound parameter as NULL and would insert the row, so the count has to be
    // compared before the statement runs.
    WriteStatement missing("INSERT INTO Payee(name, notes) VALUES(?, ?);", "a");
    EXPECT_FALSE(missing.run());
    WriteStatement broken("INSERT INTO NoSuchTable VALUES(?);", 1);
    EXPECT_FALSE(broken.run());
    EXPECT_NE(broken.errorText().find("NoSuchTable"), std::string::npos);
    EXPECT_EQ(number("SELECT count(*) FROM Payee;"), 0);
}

}  // namespace
