/*
 * Checks AccountRegister against rows written straight into a test database: closing balances, the
 * backwards walk that gives rows their balances, the look-up of the entry behind a row, and
 * reading by pages. Tests build accounts and rows with the accountstest helpers, then read them
 * back. Where a fixed number would not do, the result is held against a second route to the same
 * answer, such as the balance cache, a row's own look-up, SQLite's text of an amount or one page
 * holding all rows. The running balance is passed by reference and carried from one page to the
 * next.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>

#include "AccountsTestSupport.h"
#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/accounts/AccountRegister.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "support/TestEnv.h"

namespace {

using namespace accountstest;

class AccountRegisterTest : public testenv::DbTest {};

// The opening balance holds from the start of its date, so rows on that date count. Opening 100
// dated 11-01 closes November at 100 - 5 - 3 = 92, without October's income. A date after the
// month is wound back instead: dated 12-10, the income of 12-05 is already in the 100 and is taken
// out, giving 80; dated 12-05, that income comes after the opening and 100 stands.
TEST_F(AccountRegisterTest, ClosingBalanceCountsRowsOnTheBalanceDateAfterTheOpeningBalance) {
    struct Case {
        const char* name;
        const char* balanceDate;
        double novemberClosing;
    };
    // Income 10 on 10-15, expense 5 on 11-01, expense 3 on 11-30 (the month's end), income 20 on 12-05.
    const Case cases[] = {
        {"date before the month", "2026-10-01", 102},           {"date on the month's first row", "2026-11-01", 92},
        {"date on the month's end", "2026-11-30", 97},          {"date after the month, on a row", "2026-12-05", 100},
        {"date after the month, past a row", "2026-12-10", 80}, {"no balance date: every row up to the end", "", 102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows of the case before would count towards this one's balances, so both tables are
        // emptied; account() and row() then drop the cached balances.
        exec("DELETE FROM AccountTrans; DELETE FROM Account;");
        auto a = account("Checking", 100, c.balanceDate);
        row(a->key, 2, 1, 10, "2026-10-15");
        row(a->key, 1, 2, 5, "2026-11-01");
        row(a->key, 1, 3, 3, "2026-11-30");
        row(a->key, 2, 4, 20, "2026-12-05");
        EXPECT_DOUBLE_EQ(AccountRegister::closingBalance(*a, "2026-11-30"), c.novemberClosing);
        // The month holding the newest row closes on the balance the cache reports.
        if (std::string(c.balanceDate) <= "2026-12-31") {
            EXPECT_DOUBLE_EQ(AccountRegister::closingBalance(*a, "2026-12-31"),
                             AccountBalanceCache::getFutureBalance(a->key));
        }
    }
}

// The walk starts with the balance after the newest row and undoes one row at a time. 1000 stands
// after the income of 50 and would give 950 before it, but the set balance row shows its own 400
// and the walk goes on from there: 400 after the expense of 30, 430 after the transfer of 20, and
// 450 left over before the oldest row.
TEST_F(AccountRegisterTest, ReadingWalksBackwardsAndASetBalanceRowRestartsTheWalk) {
    auto a = account("Checking", 0, "2026-01-01");
    row(a->key, 2, 1, 50, "2026-12-10");                         // income
    row(a->key, 0, a->key, 400, "2026-12-08");                   // set balance
    row(a->key, 1, 2, 30, "2026-12-05", "2026-01-01 00:00:02");  // expense, newer of the day
    row(a->key, 3, 3, 20, "2026-12-05", "2026-01-01 00:00:01");  // transfer out
    double running = 1000;
    std::vector<AccountTrans> rows;
    ASSERT_TRUE(AccountRegister::readRows(
        fnd::sql("SELECT key, accountKey, transType, transKey, transAmount, transDate, checked FROM AccountTrans "
                 "WHERE accountKey = %d ORDER BY transDate DESC, timeStamp DESC;",
                 a->key),
        running, rows));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].newBalance, 1000);
    EXPECT_EQ(rows[1].newBalance, 400);
    EXPECT_EQ(rows[2].transType, TransType::Expense);
    EXPECT_EQ(rows[2].newBalance, 400);
    EXPECT_EQ(rows[3].newBalance, 430);
    EXPECT_EQ(running, 450);

    std::vector<AccountTrans> none;
    // A statement that cannot run must be told apart from an account without rows, hence the false
    // return.
    EXPECT_FALSE(AccountRegister::readRows("SELECT nothing FROM Nowhere;", running, none));
}

// entryBehind tells four outcomes apart: the entry is there, its key is not found, the row has no
// entry to look up, or the look-up itself failed. The last two must not come out as Missing, or
// rows with nothing wrong would pass for orphans.
TEST_F(AccountRegisterTest, AnOrphanIsARowWhoseEntryIsMissingByKeyOnly) {
    auto a = account("Checking", 0, "2026-01-01");
    const int kept = expense(a->key, 12, "2026-12-01", "Groceries");
    exec("DELETE FROM SubCategory; DELETE FROM Category;");
    AccountTrans withoutCategory{0, a->key, TransType::Expense, kept, 12, "2026-12-01"};
    EXPECT_EQ(AccountRegister::entryBehind(withoutCategory), AccountRegister::Entry::Found);
    const auto caption = AccountRegister::captionFor(withoutCategory);
    EXPECT_EQ(caption.title, "");  // the subcategory is gone: a blank name

    AccountTrans gone{0, a->key, TransType::Income, 999, 5, "2026-12-01"};
    EXPECT_EQ(AccountRegister::entryBehind(gone), AccountRegister::Entry::Missing);
    // transKey holds an account's key here, not the key of an entry, so nothing can be missing.
    AccountTrans carried{0, a->key, TransType::OldTransferIn, a->key, 5, "2026-12-01"};
    EXPECT_EQ(AccountRegister::entryBehind(carried), AccountRegister::Entry::None);

    // With its table renamed, the look-up of the transfer fails in SQL, which must give Failed and
    // not Missing.
    exec("ALTER TABLE Transfer RENAME TO TransferGone;");
    AccountTrans unreadable{0, a->key, TransType::TransferOut, 1, 5, "2026-12-01"};
    EXPECT_EQ(AccountRegister::entryBehind(unreadable), AccountRegister::Entry::Failed);
    exec("ALTER TABLE TransferGone RENAME TO Transfer;");
}

// A page reads each row's captions and check mark with its rows; they must be what a look-up of the
// row's own entry shows, for every kind of row and for entries that are gone.
TEST_F(AccountRegisterTest, APageShowsWhatEachRowsOwnLookUpShows) {
    auto a = account("Checking", 0, "2026-01-01");
    auto savings = account("Savings", 0, "2026-01-01");
    exec("INSERT INTO Payee (name) VALUES ('Café Ünïcode 店');");
    const int payee = std::stoi(text("SELECT max(key) FROM Payee;"));
    const int withPayee = expense(a->key, 12, "2026-12-01", "Groceries", "weekly shop");
    exec(fnd::sql("UPDATE Expense SET payeeKey = %d WHERE key = %d;", payee, withPayee));
    const int payeeNoNotes = expense(a->key, 3, "2026-12-02", "Fuel");
    exec(fnd::sql("UPDATE Expense SET payeeKey = %d WHERE key = %d;", payee, payeeNoNotes));
    const int split = expense(a->key, 4, "2026-12-03", "");
    exec(fnd::sql("UPDATE Expense SET isCategorySplit = 'Y' WHERE key = %d;", split));
    expense(a->key, 5, "2026-12-04", "", "no category");
    const int lostCategory = expense(a->key, 6, "2026-12-05", "Gone");
    // The subcategory goes while the expense keeps pointing at its key, unlike the expense before
    // it, which never had a category.
    exec(fnd::sql("DELETE FROM SubCategory WHERE key = (SELECT subCatKey FROM Expense WHERE key = %d);", lostCategory));
    row(a->key, 1, 9999, 7, "2026-12-06");  // its expense is missing
    income(a->key, "Salary", 100, "2026-12-07");
    row(a->key, 2, 9998, 8, "2026-12-08");  // its income is missing
    exec(fnd::sql(
        "INSERT INTO Transfer (transferDate, fromAccount, toAccount, amount) VALUES ('2026-12-09', %d, %d, 9);", a->key,
        savings->key));
    const int transfer = std::stoi(text("SELECT max(key) FROM Transfer;"));
    row(a->key, 3, transfer, 9, "2026-12-09", "2026-01-01 00:00:00", true);
    row(a->key, 4, transfer, 9, "2026-12-09");
    row(a->key, 3, 9997, 10, "2026-12-10");  // its transfer is missing
    row(a->key, 7, savings->key, 11, "2026-12-10");
    row(a->key, 8, savings->key, 12, "2026-12-10");
    row(a->key, 8, 9996, 13, "2026-12-10");  // the other account is gone
    row(a->key, 0, a->key, 50, "2026-12-11", "2026-01-01 00:00:00", true);

    double running = 0;
    std::vector<AccountTrans> rows;
    std::vector<AccountRegister::Labels> labels;
    // Newest first, index 0 is the 12-11 row, 1 to 4 are those of 12-10, 5 and 6 those of 12-09,
    // and 14 is the first expense, of 12-01. The page size of 100 is well above the 15 rows, so
    // one read returns them all.
    ASSERT_TRUE(AccountRegister::readPage(a->key, true, 100, 0, running, rows, labels));
    ASSERT_EQ(rows.size(), 15u);
    ASSERT_EQ(labels.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(fnd::format("row %d of type %d", static_cast<int>(i), static_cast<int>(rows[i].transType)));
        const auto lookedUp = AccountRegister::labelsFor(rows[i]);
        EXPECT_EQ(labels[i].caption.title, lookedUp.caption.title);
        EXPECT_EQ(labels[i].caption.detail, lookedUp.caption.detail);
        EXPECT_EQ(labels[i].checked, lookedUp.checked);
    }
    EXPECT_EQ(labels[14].caption.title, "Café Ünïcode 店");
    EXPECT_EQ(labels[14].caption.detail, "weekly shop");
    EXPECT_TRUE(labels[6].checked);  // the checked transfer out, newest first among 12-09's rows
}

// A stored amount shows as SQLite's text of it reads back, also where that text (15 significant digits
// for a REAL) rounds it: the rows are read as numbers, and must come out the same to the last bit.
TEST_F(AccountRegisterTest, AmountsAreWhatTheirStoredTextReadsBack) {
    struct Case {
        const char* name;
        const char* stored;  // SQL for the stored value; nullptr: `amount`, bound
        double amount;
    };
    // The first case shows the point: the stored double is 0.30000000000000004, its text with 15
    // digits is 0.3, so the register must return the double nearest to 0.3, one step below the
    // stored one. 9007199254740993 is 2^53 + 1, which a double cannot hold, and becomes
    // 9007199254740992.
    const Case cases[] = {
        {"0.1 + 0.2", nullptr, 0.1 + 0.2},
        {"a third", nullptr, 1.0 / 3},
        {"1e15 + 0.5, a tie at the 16th digit", nullptr, 1e15 + 0.5},
        {"negative zero", nullptr, -0.0},
        {"2.675, stored just below", nullptr, 2.675},
        {"cents, negative", nullptr, -1234.56},
        {"thousandths with 15 digits", nullptr, 999999999999.999},
        {"10^12 + 0.0005", nullptr, 1e12 + 0.0005},
        {"17 digits", nullptr, 123456.78901234567},
        {"very large", nullptr, 1e300},
        {"the largest", nullptr, DBL_MAX},
        {"very small", nullptr, -1e-300},
        {"denormal", nullptr, 5e-324},
        {"a whole number", nullptr, 100},
        {"a whole number beyond 2^53", nullptr, 9007199254740993.0},
        {"numeric text", "' 12.50'", 0},
        {"text", "'abc'", 0},
        {"null", "NULL", 0},
    };
    auto a = account("Checking", 0, "2026-01-01");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // transKey holds the case's index, by which the checks below name the case whatever order
        // the rows come in. The day is i + 1, so November has room for 30 cases.
        const int key = row(a->key, 2, static_cast<int>(i), 0, fnd::format("2026-11-%02d", static_cast<int>(i) + 1));
        const Case& c = cases[i];
        if (c.stored) {
            // SqlFragment puts the text in as it stands, so NULL stays a NULL and the other two
            // bring their own quotes.
            exec(fnd::sql("UPDATE AccountTrans SET transAmount = %@ WHERE key = %d;", fnd::SqlFragment(c.stored), key));
            continue;
        }
        // Bound as a double rather than formatted into the SQL, where digits of values such as
        // 5e-324 could be lost.
        fnd::SqlStatement update(Utilities::theDateBase(), "UPDATE AccountTrans SET transAmount = ? WHERE key = ?;");
        // An UPDATE yields no row, so step() returns false on success as well; failed() is what
        // tells an error apart.
        ASSERT_TRUE(update.bind(1, c.amount) && update.bind(2, key) && update.step() == false && !update.failed());
    }

    double running = 0;
    std::vector<AccountTrans> page, month;
    std::vector<AccountRegister::Labels> labels;
    ASSERT_TRUE(AccountRegister::readPage(a->key, true, 100, 0, running, page, labels));
    ASSERT_TRUE(AccountRegister::readRows(
        fnd::sql("SELECT key, accountKey, transType, transKey, transAmount, transDate, checked FROM AccountTrans "
                 "WHERE accountKey = %d ORDER BY transDate DESC;",
                 a->key),
        running, month));
    ASSERT_EQ(page.size(), std::size(cases));
    ASSERT_EQ(month.size(), std::size(cases));
    for (const std::vector<AccountTrans>* rows : {&page, &month}) {
        for (const AccountTrans& r : *rows) {
            SCOPED_TRACE(cases[static_cast<std::size_t>(r.transKey)].name);
            const double readBack =
                fnd::numberFromText(text(fnd::sql("SELECT transAmount FROM AccountTrans WHERE key = %d;", r.key)));
            // Bits are compared because == takes -0.0 and 0.0 for equal.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(r.transAmount), std::bit_cast<std::uint64_t>(readBack))
                << r.transAmount << " read, " << readBack << " from the text";
            EXPECT_EQ(BVAppSettings::getPrintStringForAccountAmount(-r.transAmount, "USD"),
                      BVAppSettings::getPrintStringForAccountAmount(-readBack, "USD"));
        }
    }
}

}  // namespace

// Each page after the first is found from the last row of the page before. Across every page border,
// rows alike in date and time stamp, rows without a time stamp and rows without a date (listed last,
// when future rows are listed) must come exactly as the register's order lists them, each once, with
// the balances of one walk over all of them.
TEST_F(AccountRegisterTest, PagesFoundFromTheLastRowListEveryRowOnceInOrder) {
    auto a = account("Checking", 0, "2026-01-01");
    // Inserted out of order, so that keys do not follow the register's order.
    const char* rows[][2] = {
        {"'2026-12-09'", "'2026-01-01 09:00:00'"},
        {"'2026-12-10'", "NULL"},
        {"'2026-12-10'", "'2026-01-01 09:00:00'"},
        {"NULL", "'2026-01-01 09:00:00'"},
        {"'2027-01-05'", "'2026-01-01 09:00:00'"},
        {"'2026-12-10'", "'2026-01-01 09:00:00'"},
        {"NULL", "NULL"},
        {"'2026-12-10'", "'2026-01-01 10:00:00'"},
        {"'2026-12-10'", "NULL"},
        {"NULL", "'2026-01-01 09:00:00'"},
        {"'2026-12-09'", "'2026-01-01 09:00:00'"},
        {"'2026-12-10'", "'2026-01-01 09:00:00'"},
    };
    // Amounts double from row to row, from 1 up to 2048. No two sets of rows have the same sum, so
    // a row skipped or read twice shifts the balances that follow.
    int amount = 1;
    for (const auto& r : rows) {
        exec(
            fnd::sql("INSERT INTO AccountTrans (accountKey, timeStamp, transType, transKey, transDate, transAmount, "
                     "checked) VALUES (%d, %@, %d, 0, %@, %d, 'N');",
                     a->key, fnd::SqlFragment(r[1]), amount % 3 == 0 ? 2 : 1, fnd::SqlFragment(r[0]), amount));
        amount *= 2;
    }
    for (const bool listFuture : {true, false}) {
        // The register's order, and its balances, as one page holding every row.
        double running = 1000;
        std::vector<AccountTrans> whole;
        std::vector<AccountRegister::Labels> labels;
        ASSERT_TRUE(AccountRegister::readPage(a->key, listFuture, 100, 0, running, whole, labels));
        // The expected order comes from SQLite sorting the keys by the register's own
        // kNewestFirst. Leaving out future rows also drops the three without a date, since NULL <=
        // '2026-12-13' is not true: 12 rows less those three and the one of 2027 leave 8. readPage
        // is given no date, so the day it cuts at must be this one.
        const std::string order = text(fnd::sql(
            "SELECT group_concat(key) FROM (SELECT key FROM AccountTrans WHERE accountKey = %d%@ ORDER BY %@);", a->key,
            fnd::SqlFragment(listFuture ? "" : " AND transDate <= '2026-12-13'"),
            fnd::SqlFragment(AccountRegister::kNewestFirst)));
        ASSERT_EQ(whole.size(), listFuture ? 12u : 8u);
        for (const int pageSize : {1, 2, 3, 5}) {
            SCOPED_TRACE(fnd::format("future %@, %d rows a page", listFuture ? "listed" : "left out", pageSize));
            double carried = 1000;
            std::vector<AccountTrans> paged;
            ASSERT_TRUE(AccountRegister::readPage(a->key, listFuture, pageSize, 0, carried, paged, labels));
            // Reads on until a page adds nothing, which leaves last equal to paged.size(). The
            // bound on pages ends the loop should paging ever repeat rows: at one row a page, 12
            // rows take 11 further reads and a twelfth that comes back empty, just within the
            // limit.
            for (std::size_t last = 0, pages = 1; last < paged.size() && pages <= whole.size(); ++pages) {
                last = paged.size();
                // New rows are appended to paged, and carried goes in as the balance the page
                // before left and comes out ready for the next one.
                ASSERT_TRUE(AccountRegister::readPageAfter(a->key, listFuture, pageSize, paged.back().key, carried,
                                                           paged, labels));
                ASSERT_LE(paged.size() - last, static_cast<std::size_t>(pageSize));
            }
            std::string keys;
            for (const AccountTrans& row : paged) keys += (keys.empty() ? "" : ",") + std::to_string(row.key);
            EXPECT_EQ(keys, order);
            ASSERT_EQ(paged.size(), whole.size());
            for (std::size_t i = 0; i < paged.size(); ++i) EXPECT_DOUBLE_EQ(paged[i].newBalance, whole[i].newBalance);
        }
    }
}
