/*
 * Checks how stored hints classify bank transactions. A hint applies when account and transaction
 * type are the same and its name begins with the transaction's name cut to the match length; the
 * first such hint in the list wins. match() finds the hint, classify() writes its action and keys
 * into a row, and the name functions underneath are checked by themselves and against SQLite's
 * LIKE.
 */
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <memory>
#include <string>

#include "Classes/ledger/exchange/FIHintMatcher.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

constexpr int kAccount = 7;

// Key 2 gives catKey 21, subCatKey 22, payeeKey 23 and account2Key 24, the numbers from which the
// expected rows below are built.
FIHint hint(int key, std::string trnType, std::string name, int processAs) {
    // Keys are distinct per field so that a test sees which ones were copied.
    return {key,          kAccount,     std::move(trnType), std::move(name), processAs,
            key * 10 + 1, key * 10 + 2, key * 10 + 3,       key * 10 + 4};
}

TEST(FIHintMatcher, ClassifiesByTheFirstHintWhoseNameBeginsWithTheNamePrefix) {
    const FIHintMatcher matcher({hint(1, "DEBIT", "GROCERY MART #1234 OTHER CITY", 0),
                                 hint(2, "DEBIT", "GROCERY STORE", 2),
                                 hint(3, "CREDIT", "SALARY ACME", 1),
                                 hint(4, "DEBIT", "50% OFF SHOP", 3),
                                 hint(5, "DEBIT", "SAVINGS_PLAN", 0),
                                 {6, kAccount + 1, "DEBIT", "RENT", 0, 1, 1, 1, 1}},
                                16);
    struct Case {
        const char* name;
        std::string trnType;
        std::string trnName;
        int hintKey;  // 0: none
    };
    // Cut to 16 characters, "GROCERY MART #1234 CITY" becomes "GROCERY MART #12", with which hint
    // 1 begins. "SALARY ACME CORP JANUARY" becomes "SALARY ACME CORP", which is longer than hint
    // 3's name, so that one cannot match.
    const Case cases[] = {
        {"the first 16 characters agree", "DEBIT", "GROCERY MART #1234 CITY", 1},
        {"a shorter name matches any hint it begins", "DEBIT", "GROCERY", 1},
        {"ASCII letters match without regard to case", "DEBIT", "grocery store", 2},
        {"another transaction type does not match", "CREDIT", "GROCERY MART #1234 CITY", 0},
        {"another account's hint does not match", "DEBIT", "RENT", 0},
        {"a prefix that differs does not match", "DEBIT", "GROCER MART", 0},
        {"\"%\" is no wildcard", "DEBIT", "50X OFF SHOP", 0},
        {"\"%\" matches itself", "DEBIT", "50% OFF", 4},
        {"\"_\" is no wildcard", "DEBIT", "SAVINGSXPLAN", 0},
        {"a hint shorter than the prefix does not match", "CREDIT", "SALARY ACME CORP JANUARY", 0},
        {"the whole hint name", "CREDIT", "SALARY ACME", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FIHint* match = matcher.match(kAccount, c.trnType, c.trnName);
        // A missing match compares as key 0, which no hint here uses.
        EXPECT_EQ(match ? match->key : 0, c.hintKey);
    }
}

TEST(FIHintMatcher, ARowTakesTheActionAndOnlyTheKeysItUses) {
    const FIHintMatcher matcher(
        {hint(1, "DEBIT", "SHOP 42 MAIN STREET", 0), hint(2, "DEBIT", "TO SAVINGS", 2),
         hint(3, "CREDIT", "FROM SAVINGS", 3), hint(4, "CREDIT", "SALARY", 1), hint(5, "DEBIT", "FEE", 4)},
        16);
    struct Case {
        std::string trnType, name;
        double amount;
        FITrans expected;
    };
    auto row = [](char state, int processAs, int cat, int sub, int payee, int account2) {
        FITrans r;
        r.processState = state;
        r.processAs = processAs;
        r.catKey = cat;
        r.subCatKey = sub;
        r.payeeKey = payee;
        r.account2Key = account2;
        return r;
    };
    // Action 0 takes category, subcategory and payee, actions 2 and 3 take the second account, and
    // 1 and 4 take no key. Without a hint the state is 'U' and the sign decides the action: below
    // zero gives 0, zero and above give 1, even for a DEBIT.
    const Case cases[] = {
        {"DEBIT", "SHOP 42", -3, row('R', 0, 11, 12, 13, 0)},
        {"DEBIT", "TO SAVINGS", -100, row('R', 2, 0, 0, 0, 24)},
        {"CREDIT", "FROM SAVINGS", 100, row('R', 3, 0, 0, 0, 34)},
        {"CREDIT", "SALARY", 2500, row('R', 1, 0, 0, 0, 0)},
        {"DEBIT", "FEE", -1, row('R', 4, 0, 0, 0, 0)},
        {"DEBIT", "UNKNOWN", -1, row('U', 0, 0, 0, 0, 0)},
        {"CREDIT", "UNKNOWN", 1, row('U', 1, 0, 0, 0, 0)},
        {"DEBIT", "UNKNOWN", 0, row('U', 1, 0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.amount));
        FITrans r;
        r.accountKey = kAccount;
        r.trnType = c.trnType;
        r.name = c.name;
        // The cases without a hint or without keys expect 0 here, so classify() has to clear old
        // keys and not just leave them.
        r.catKey = r.account2Key = 99;  // whatever a row held before
        matcher.classify(r, c.amount);
        EXPECT_EQ(r.processState, c.expected.processState);
        EXPECT_EQ(r.processAs, c.expected.processAs);
        EXPECT_EQ(r.catKey, c.expected.catKey);
        EXPECT_EQ(r.subCatKey, c.expected.subCatKey);
        EXPECT_EQ(r.payeeKey, c.expected.payeeKey);
        EXPECT_EQ(r.account2Key, c.expected.account2Key);
    }
}

TEST(FIHintMatcher, MatchLengthZeroMatchesAnyHintOfTheAccountAndType) {
    // The prefix of length 0 is empty and every name begins with it, so account and type alone
    // decide: hint 1 is a CREDIT and is passed over.
    const FIHintMatcher matcher({hint(1, "CREDIT", "X", 1), hint(2, "DEBIT", "SOMETHING ELSE", 0)}, 0);
    const FIHint* match = matcher.match(kAccount, "DEBIT", "GROCERY");
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->key, 2);
    EXPECT_EQ(FIHintMatcher().match(kAccount, "DEBIT", "GROCERY"), nullptr) << "no hints";
}

TEST(FIHintMatcher, PrefixesCountCharactersOfThePlainName) {
    // É takes two bytes in UTF-8: the four characters kept here are five bytes, and a cut by bytes
    // could split the letter.
    EXPECT_EQ(FIHintMatcher::namePrefix("CAFÉ CRÈME", 4), "CAFÉ");
    EXPECT_EQ(FIHintMatcher::namePrefix("CAFÉ", 3), "CAF");
    EXPECT_EQ(FIHintMatcher::namePrefix("O'BRIEN'S PUB", 3), "O'B") << "a quote counts once";
    EXPECT_EQ(FIHintMatcher::namePrefix("SHORT", 16), "SHORT");
    EXPECT_EQ(FIHintMatcher::namePrefix("SHORT", 0), "");
    EXPECT_EQ(FIHintMatcher::namePrefix("SHORT", -3), "");
}

// The review form marks similar rows with LIKE in SQL; the parsers match in memory. Both must
// agree, so the in-memory test is checked against SQLite itself.
TEST(FIHintMatcher, BeginsWithAgreesWithSqliteLikeOfTheEscapedPattern) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    // Owns the connection from here on, so it is closed when the test ends.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    auto like = [&](const std::string& name, const std::string& pattern) {
        fnd::SqlStatement stmt(db.get(), "SELECT ? LIKE ? ESCAPE '\\';");
        // -1 lets SQLite read up to the terminating NUL, and SQLITE_TRANSIENT makes it copy the
        // text at once.
        sqlite3_bind_text(stmt.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt.get(), 2, pattern.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_TRUE(stmt.step());
        return stmt.columnInt(0) == 1;
    };
    struct Case {
        std::string name, prefix;
        bool begins;
    };
    // "CAFÉ" against "café" expects false because SQLite's LIKE folds the case of ASCII letters
    // alone by default, and beginsWith() has to do the same.
    const Case cases[] = {
        {"GROCERY MART", "grocery", true},
        {"GROCERY MART", "GROCERY MART X", false},
        {"50% OFF", "50%", true},
        {"500 OFF", "50%", false},
        {"A_B", "A_", true},
        {"AXB", "A_", false},
        {"C:\\PATH", "C:\\", true},
        {"C:/PATH", "C:\\", false},
        {"O'BRIEN", "o'b", true},
        {"CAFÉ", "café", false},
        {"café", "café", true},
        {"ANYTHING", "", true},
        {"", "A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " / " + c.prefix);
        EXPECT_EQ(FIHintMatcher::beginsWith(c.name, c.prefix), c.begins);
        EXPECT_EQ(like(c.name, FIHintMatcher::likePattern(c.prefix)), c.begins);
    }
}

}  // namespace
