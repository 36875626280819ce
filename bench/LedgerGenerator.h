/*
 * Builds its rows from a seeded random engine and writes them inside one transaction, through
 * plain SQL and through prepared inserts that are reused row after row. The steps hand keys to one
 * another in memory: accounts, subcategories and payees are inserted before the entries that refer
 * to them, and their keys stay in vectors from which the later steps pick. An entry that touches
 * an account also writes a movement row carrying the entry's key. A failed insert raises
 * std::runtime_error, which ends the generation at that point.
 */
#pragma once
// Fills the open main database with a large, deterministic ledger for the benchmarks: accounts in
// three currencies, subcategories with budgets on every kind of cycle (with history, overrides and
// rollover), expenses, income and transfers with their account movements, and this month's bills.
// Dates are spread over the years before today (SQLite's 'now') with a few weeks ahead.
#include <sqlcipher/sqlite3.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Classes/ledger/core/AccountTrans.h"
#include "Classes/ledger/core/Utilities.h"

namespace ledger {

// At least one account is needed even without expenses, income or transfers, because the bills
// pick accounts too and the random distribution does not allow a range from 0 to -1. Expenses need
// at least one subcategory for the same reason.
struct Size {
    int expenses = 100000;
    int income = 20000;
    int transfers = 10000;
    int accounts = 20;
    int subCategories = 40;
    int payees = 0;          // each expense then pays one of them
    int daysBack = 3 * 365;  // the oldest entry
    int daysAhead = 30;      // future-dated entries
};

namespace detail {

// One prepared insert used for many rows: bind the parameters by their index, counted from 1, call
// run, then bind again. SQLite parses the SQL once instead of once for each of the 100,000
// expenses.
class Statement {
public:
    explicit Statement(const std::string& sql) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(Utilities::theDateBase(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
            throw std::runtime_error("ledger: cannot prepare " + sql + ": " + sqlite3_errmsg(Utilities::theDateBase()));
        // After a failed prepare SQLite leaves the pointer null, so the throw above has nothing to
        // finalize; ownership starts here.
        statement_.reset(raw);
    }
    Statement& bind(int index, int value) {
        sqlite3_bind_int(statement_.get(), index, value);
        return *this;
    }
    Statement& bind(int index, double value) {
        sqlite3_bind_double(statement_.get(), index, value);
        return *this;
    }
    Statement& bind(int index, const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite copy the text during the call. Callers pass temporaries,
        // and in addBills those are gone before run is reached.
        sqlite3_bind_text(statement_.get(), index, value.c_str(), -1, SQLITE_TRANSIENT);
        return *this;
    }
    // Runs the statement and answers the new row's key.
    std::int64_t run() {
        // An insert without a RETURNING clause gives no rows, so SQLITE_DONE is the one successful
        // answer; a broken constraint ends up in the throw.
        if (sqlite3_step(statement_.get()) != SQLITE_DONE)
            throw std::runtime_error(std::string("ledger: insert failed: ") + sqlite3_errmsg(Utilities::theDateBase()));
        sqlite3_reset(statement_.get());
        // A reset keeps the bound values, so they are cleared separately. A parameter left unbound
        // for the next row is then NULL, which addBills relies on for its currency columns.
        sqlite3_clear_bindings(statement_.get());
        // This is the connection's latest insert, so it has to be read before anything else
        // inserts through the same database handle.
        return sqlite3_last_insert_rowid(Utilities::theDateBase());
    }

private:
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement_{nullptr, &sqlite3_finalize};
};

// Turns a false answer from runSql into an exception, so that later steps don't build on rows that
// were not written.
inline void exec(const std::string& sql) {
    if (!Utilities::runSql(sql, "ledger")) throw std::runtime_error("ledger: " + sql);
}

class Generator {
    // A subcategory with the category it belongs to, since budgets and expenses store both keys.
    // For subcategories found in the database, catKey is 0 until the end of addSubCategories.
    struct Sub {
        int key;
        int catKey;
    };

public:
    // The same seed and size give the same draws with the same standard library; the engine's
    // sequence is fixed by the C++ standard, but the way distributions use it is not. Adding or
    // moving a draw changes the values drawn after it.
    explicit Generator(const Size& size, unsigned seed) : size_(size), random_(seed) {}

    // The order matters: budgets read subCategories_, expenses also read accounts_ and payees_,
    // and those vectors are filled by the earlier steps. One transaction around it all spares a
    // commit for each row.
    void run() {
        exec("BEGIN TRANSACTION;");
        addCurrencies();
        addAccounts();
        addSubCategories();
        addBudgets();
        addPayees();
        addExpenses();
        addIncome();
        addTransfers();
        addBills();
        exec("COMMIT TRANSACTION;");
        // Gathers index statistics once the rows are in, so that SQLite's planner chooses its
        // queries for the full tables and not for empty ones.
        exec("ANALYZE;");
    }

private:
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    double money(double low, double high) {
        // Cuts to whole cents instead of rounding: a draw of 12.349 becomes 1234 and then 12.34.
        return static_cast<long long>(std::uniform_real_distribution<double>(low, high)(random_) * 100) / 100.0;
    }
    // A day offset from today, negative for the past: from -1095 to 30 with the default size, both
    // ends included.
    int entryDay() { return uniform(-size_.daysBack, size_.daysAhead); }
    int anyAccount() { return accounts_[static_cast<std::size_t>(uniform(0, size_.accounts - 1))]; }

    void addCurrencies() {
        // Rows for these two codes may already be there; removing them first leaves one row for
        // each code, with the rates given below.
        exec("DELETE FROM Currency WHERE code IN ('EUR', 'GBP');");
        exec("INSERT INTO Currency (name, code, locale, exchangeRate) VALUES ('Euro', 'EUR', 'de_DE', '1.250000');");
        exec("INSERT INTO Currency (name, code, locale, exchangeRate) VALUES ('Pound', 'GBP', 'en_GB', '1.400000');");
    }

    // Every seventh account has no balance date; every ninth is left out of the home totals.
    void addAccounts() {
        for (int i = 0; i < size_.accounts; ++i) {
            // With 20 accounts, 3, 8, 13 and 18 are in euros, 4, 9, 14 and 19 in pounds, and the
            // other twelve have no currency of their own.
            const char* currency = i % 5 == 3 ? "'EUR'" : i % 5 == 4 ? "'GBP'" : "NULL";
            // A balance date lies 0 to 30 days before the oldest possible entry, so no generated
            // movement is dated earlier than it.
            const std::string balanceDate =
                i % 7 == 6
                    ? "NULL"
                    : "date('now', 'localtime', '-" + std::to_string(size_.daysBack + uniform(0, 30)) + " days')";
            exec(
                "INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, currency, "
                "seqNum) VALUES ('Account " +
                std::to_string(i) + "', 'CHECKING', " + std::to_string(money(0, 5000)) + ", " + balanceDate + ", '" +
                (i % 9 == 8 ? "N" : "Y") + "', 'Y', " + currency + ", " + std::to_string(i) + ");");
            accounts_.push_back(static_cast<int>(sqlite3_last_insert_rowid(Utilities::theDateBase())));
        }
    }

    void addSubCategories() {
        const auto categories = Utilities::getMultiValuesFromSql("SELECT key FROM Category ORDER BY key;", "");
        const auto existing = Utilities::getMultiValuesFromSql("SELECT key FROM SubCategory ORDER BY key;", "");
        // Subcategories already in the database are used as well, and the loop below adds new ones
        // just up to the wanted number. If there are more than that, they all get budgets, but
        // expenses pick among the first size_.subCategories.
        for (const auto& key : existing) subCategories_.push_back({std::stoi(key), 0});
        Statement insert(
            "INSERT INTO SubCategory (catKey, name, icon, deleteOK, expenseType, seqNum) "
            "VALUES (?, ?, '', 'Y', ?, ?);");
        for (int i = static_cast<int>(subCategories_.size()); i < size_.subCategories; ++i) {
            // Deals the new subcategories out to the categories in turn, which needs at least one
            // category in the table.
            const int catKey = std::stoi(categories[static_cast<std::size_t>(i) % categories.size()]);
            insert.bind(1, catKey).bind(2, "Sub " + std::to_string(i)).bind(3, i % 3).bind(4, i);
            subCategories_.push_back({static_cast<int>(insert.run()), catKey});
        }
        // Replaces the 0 put in for the existing subcategories; for the new ones it reads back the
        // category they were inserted with.
        for (auto& sub : subCategories_)
            sub.catKey = std::stoi(Utilities::getSingleValueFromSql(
                "SELECT catKey FROM SubCategory WHERE key = " + std::to_string(sub.key) + ";", ""));
    }

    // Monthly budgets start on the 1st, the 15th or the 28th; the weekly kinds on a recent day;
    // twice a month on this half-month. Two years of closed monthly periods before the current one
    // and an override of the month after it.
    void addBudgets() {
        // Three subcategories in eight get cycle 0, the others one cycle each. As eight is even, a
        // position in this table is tied to odd or even i, and with it to rollover: cycles 6, 8
        // and 1 have it on, 7 and 10 off, and 0 has both.
        static constexpr int cycles[] = {0, 0, 0, 6, 7, 8, 10, 1};
        for (std::size_t i = 0; i < subCategories_.size(); ++i) {
            const auto& sub = subCategories_[i];
            const int cycle = cycles[i % 8];
            const auto [start, end] = currentPeriod(cycle, i);
            const std::string keys = std::to_string(sub.catKey) + ", " + std::to_string(sub.key) + ", ";
            const std::string secondHalf = "CASE WHEN strftime('%d', 'now', 'localtime') > '15' THEN 1 ELSE 0 END";
            exec(
                "INSERT INTO BudgetSettings (budgetType, catKey, subCatKey, cycle, startDate, endDate, amount, "
                "rolloverOnOff, rolloverBalance, modulus) VALUES ('E', " +
                keys + std::to_string(cycle) + ", " + start + ", " + end + ", '" + std::to_string(money(50, 800)) +
                "', '" + (i % 2 ? "Y" : "N") + "', '" + (i % 2 ? std::to_string(money(0, 100)) : "0") + "', " +
                (cycle == 10 ? secondHalf : "0") + ");");
            // Each step back covers one month that ends the day before the next one starts. With a
            // start of 15 March, k = 1 gives 15 February to 14 March, and k = 2 gives 15 January
            // to 14 February. The step is a month for the other cycles too.
            for (int k = 1; k <= 24; ++k)
                exec(
                    "INSERT INTO BudgetHistory (budgetType, catKey, subCatKey, startDate, endDate, amount, "
                    "rolloverBalance, rolloverOnOff) VALUES ('E', " +
                    keys + "date(" + start + ", '-" + std::to_string(k) + " months'), date(" + start + ", '-" +
                    std::to_string(k - 1) + " months', '-1 day'), '" + std::to_string(money(50, 800)) +
                    "', '0', 'N');");
            // Starts the day after the current period and lasts a month, whatever the cycle: an
            // end of 14 April gives 15 April to 14 May.
            exec("INSERT INTO BudgetFuture (catKey, subCatKey, cycle, startDate, endDate, amount) VALUES (" + keys +
                 std::to_string(cycle) + ", date(" + end + ", '+1 day'), date(" + end +
                 ", '+1 day', '+1 month', '-1 day'), '" + std::to_string(money(50, 800)) + "');");
        }
    }

    // SQL expressions of the current period's first and last day.
    static std::pair<std::string, std::string> currentPeriod(int cycle, std::size_t index) {
        if (cycle == 0) {
            // Goes to the first of the month, then back a month if day d is still to come, then
            // forward d - 1 days. On 10 March with d = 15 that is 1 March, 1 February, 15
            // February, and the period ends on 14 March. Day 28 exists in every month, so the last
            // step never runs into the next one. The CASE needs its ELSE, because a NULL modifier
            // would make the whole date NULL.
            static constexpr int startDays[] = {1, 15, 28};
            const int d = startDays[index % 3];
            const std::string start =
                "date('now', 'localtime', 'start of month', CASE WHEN CAST(strftime('%d', 'now', 'localtime') AS "
                "INTEGER) < " +
                std::to_string(d) + " THEN '-1 months' ELSE '0 months' END, '+" + std::to_string(d - 1) + " days')";
            return {start, "date(" + start + ", '+1 month', '-1 day')"};
        }
        if (cycle == 10) {
            // Comparing as text works because %d has two digits: '09' sorts before '15'. The
            // halves are the 1st to the 15th and the 16th to the month's end.
            const std::string secondHalf = "strftime('%d', 'now', 'localtime') > '15'";
            return {"CASE WHEN " + secondHalf +
                        " THEN date('now', 'localtime', 'start of month', '+15 days') ELSE date('now', 'localtime', "
                        "'start of month') END",
                    "CASE WHEN " + secondHalf +
                        " THEN date('now', 'localtime', 'start of month', '+1 month', '-1 day') ELSE date('now', "
                        "'localtime', 'start of month', '+14 days') END"};
        }
        // This month and the next: in March, from 1 March to 30 April.
        if (cycle == 1)
            return {"date('now', 'localtime', 'start of month')",
                    "date('now', 'localtime', 'start of month', '+2 months', '-1 day')"};
        // Cycle 6 lasts 7 days, 7 lasts 14 and the remaining one 28. The start is at most 4 days
        // ago, so even the 7-day period still has two days to go and contains today.
        const int days = cycle == 6 ? 7 : cycle == 7 ? 14 : 28;
        const std::string start = "date('now', 'localtime', '-" + std::to_string(index % 5) + " days')";
        return {start, "date(" + start + ", '+" + std::to_string(days - 1) + " days')"};
    }

    void addExpenses() {
        Statement expense(
            "INSERT INTO Expense (date, catKey, subCatKey, amount, periods, notes, isDetailEntry, masterKey, "
            "includesReceipt, payFrom, payeeKey, billKey) VALUES (date('now', 'localtime', ? || ' days'), ?, ?, ?, "
            "1, '', 'Y', -1, 'N', ?, ?, 0);");
        for (int i = 0; i < size_.expenses; ++i) {
            const auto& sub = subCategories_[static_cast<std::size_t>(uniform(0, size_.subCategories - 1))];
            const int day = entryDay();
            const double amount = money(1, 250);
            // About one expense in ten has account 0, which stands for no account here and gets no
            // movement.
            const int account = uniform(0, 9) == 0 ? 0 : anyAccount();
            // Payees take turns instead of being drawn, so with 100,000 payees and as many
            // expenses each payee gets exactly one.
            const int payee = payees_.empty() ? 0 : payees_[static_cast<std::size_t>(i) % payees_.size()];
            const auto key = expense.bind(1, day)
                                 .bind(2, sub.catKey)
                                 .bind(3, sub.key)
                                 .bind(4, amount)
                                 .bind(5, account)
                                 .bind(6, payee)
                                 .run();
            if (account) movement(account, TransType::Expense, key, day, amount);
        }
    }

    // Names under every letter, some with accents or in lower case, some under "#".
    void addPayees() {
        static const char* const kStarts[] = {"Acme",  "Bäckerei", "Corner", "Deli",    "Émile",  "Farm",   "Garage",
                                              "Hotel", "Inn",      "Joe's",  "kiosk",   "Lumber", "Market", "Nook",
                                              "Öko",   "Pharmacy", "Quay",   "Rentals", "Shop",   "Tailor", "Umbrella",
                                              "Vet",   "Wine",     "Xpress", "Yard",    "Zoo",    "7-Day",  "Ñandú"};
        Statement insert("INSERT INTO Payee (name, accountNum, phoneNum, webURL, notes) VALUES (?, '', '', '', '');");
        for (int i = 0; i < size_.payees; ++i) {
            // The multiplication spreads the numbers, so that names don't rise in the order of
            // insertion: with 100,000 payees, i = 1 gives "Bäckerei 7919" and i = 2 "Corner
            // 15838".
            const std::string name = std::string(kStarts[static_cast<std::size_t>(i) % std::size(kStarts)]) + " " +
                                     std::to_string((i * 7919) % size_.payees);
            payees_.push_back(static_cast<int>(insert.bind(1, name).run()));
        }
    }

    void addIncome() {
        Statement income(
            "INSERT INTO Income (name, date, amount, notes, masterKey, addIncomeTo) VALUES "
            "(?, date('now', 'localtime', ? || ' days'), ?, '', -1, ?);");
        for (int i = 0; i < size_.income; ++i) {
            const int day = entryDay();
            const double amount = money(100, 3000);
            // About one income in five goes to no account and so has no movement.
            const int account = uniform(0, 4) == 0 ? 0 : anyAccount();
            const auto key =
                income.bind(1, "Income " + std::to_string(i % 7)).bind(2, day).bind(3, amount).bind(4, account).run();
            if (account) movement(account, TransType::Income, key, day, amount);
        }
    }

    void addTransfers() {
        Statement transfer(
            "INSERT INTO Transfer (transferDate, fromAccount, toAccount, amount, notes) VALUES "
            "(date('now', 'localtime', ? || ' days'), ?, ?, ?, '');");
        for (int i = 0; i < size_.transfers; ++i) {
            const int day = entryDay();
            const int from = anyAccount();
            int to = anyAccount();
            if (to == from) to = accounts_[(static_cast<std::size_t>(to) + 1) % accounts_.size()];
            const double amount = money(10, 1000);
            const auto key = transfer.bind(1, day).bind(2, from).bind(3, to).bind(4, amount).run();
            // Both movements carry the transfer's key and the same positive amount; the type alone
            // tells the outgoing side from the incoming one.
            movement(from, TransType::TransferOut, key, day, amount);
            movement(to, TransType::TransferIn, key, day, amount);
        }
    }

    void addBills() {
        Statement bill(
            "INSERT INTO Bill (payeeKey, amount, dueDate, paid, expenseKey, billType, currency, currencyAmount) "
            "VALUES (?, ?, date('now', 'localtime', 'start of month', ? || ' days'), ?, 0, ?, ?, ?);");
        exec("INSERT INTO Payee (name, accountNum, phoneNum, webURL) VALUES ('Power company', '', '', '');");
        // The company was inserted just above, so the highest key is taken to be its key.
        const int payee = std::stoi(Utilities::getSingleValueFromSql("SELECT max(key) FROM Payee;", ""));
        for (int i = 0; i < 60; ++i) {
            const bool foreign = i % 6 == 5;
            const double amount = money(20, 400);
            // Every fourth bill has billType 1 and holds an account's key in payeeKey. The day
            // offset of 0 to 27 keeps the due date between the 1st and the 28th, inside this month
            // whatever its length. One bill in three is paid.
            bill.bind(1, i % 4 == 3 ? anyAccount() : payee)
                .bind(2, amount)
                .bind(3, uniform(0, 27))
                .bind(4, std::string(i % 3 ? "N" : "Y"))
                .bind(5, i % 4 == 3 ? 1 : 0);
            // Ten of the 60 bills are in euros. The divisor is the EUR rate that addCurrencies
            // stores, so the two must change together: 100 at home is written as 80 euros. For the
            // other bills both columns stay NULL.
            if (foreign) bill.bind(6, std::string("EUR")).bind(7, std::to_string(amount / 1.25));
            bill.run();
        }
    }

    void movement(int account, TransType type, std::int64_t key, int day, double amount) {
        // Prepared at the first movement and kept for the rest, as expenses, income and transfers
        // share it.
        if (!movementInsert_)
            movementInsert_ = std::make_unique<Statement>(
                "INSERT INTO AccountTrans (accountKey, timeStamp, transType, transKey, transDate, transAmount, "
                "checked) VALUES (?, datetime('now'), ?, ?, date('now', 'localtime', ? || ' days'), ?, ?);");
        // The key is narrowed to int because a 64-bit value would fit the int and double overloads
        // of bind equally well and not compile. Movements more than 60 days old are checked about
        // three times in four, newer ones never.
        movementInsert_->bind(1, account)
            .bind(2, static_cast<int>(type))
            .bind(3, static_cast<int>(key))
            .bind(4, day)
            .bind(5, amount)
            .bind(6, std::string(day < -60 && uniform(0, 3) != 0 ? "Y" : "N"))
            .run();
    }

    Size size_;
    std::mt19937 random_;
    std::vector<int> accounts_;
    std::vector<Sub> subCategories_;
    std::vector<int> payees_;
    std::unique_ptr<Statement> movementInsert_;
};

}  // namespace detail

// Adds the ledger to the open database (fresh and upgraded, with the default categories).
inline void generate(const Size& size = Size{}, unsigned seed = 20261213) { detail::Generator(size, seed).run(); }

}  // namespace ledger
