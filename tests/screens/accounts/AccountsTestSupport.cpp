/*
 * Fills the test database for the accounts screens and hands back the keys and objects that tests
 * refer to. Statements go through run(), which throws on failure, so a test stops at a broken
 * set-up instead of checking missing data. expense() and income() write the entry first and then
 * call row() with its key, since a register row points to its entry by that key. Cached balances
 * are dropped after accounts or rows are written, so later reads count them.
 */
#include "AccountsTestSupport.h"

#include <stdexcept>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"

namespace accountstest {

namespace {
void run(const std::string& sql) {
    if (!Utilities::runSql(sql, "Test statement failed")) throw std::runtime_error("failed: " + sql);
}
int lastKey(const char* table) {
    // The highest key is taken for that of the row just inserted, so this must be called right
    // after the insert.
    return std::stoi(text(fnd::sql("SELECT max(key) FROM %@;", fnd::SqlFragment(table))));
}
}  // namespace

std::string text(const std::string& sql) { return Utilities::getSingleValueFromSql(sql, "test look-up"); }

std::shared_ptr<BVAccount> account(const std::string& name, double balance, const std::string& balanceDate,
                                   const std::string& currency, const std::string& type) {
    run(fnd::sql(
        "INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum, "
        "currency, icon) VALUES (%@, %@, %f, %@, 'Y', 'Y', 0, %@, 'Bank.png');",
        name, type, balance,
        balanceDate.empty() ? fnd::SqlFragment("NULL") : fnd::SqlFragment(fnd::sqlQuote(balanceDate)), currency));
    AccountBalanceCache::invalidateAllAccounts();
    // Filled by hand rather than read back, so a column added to the INSERT has to be set here
    // too, or object and table disagree.
    auto a = std::make_shared<BVAccount>();
    a->key = lastKey("Account");
    a->name = name;
    a->accountType = type;
    a->balance = balance;
    a->balanceDate = balanceDate;
    a->currency = currency;
    a->includeAccount = a->deleteOK = true;
    a->icon = "Bank.png";
    return a;
}

int row(int accountKey, int type, int transKey, double amount, const std::string& date, const std::string& timeStamp,
        bool checked) {
    // transKey is stored as given, which lets tests make rows whose entry does not exist.
    run(
        fnd::sql("INSERT INTO AccountTrans (accountKey, timeStamp, transType, transKey, transDate, transAmount, "
                 "checked) VALUES (%d, %@, %d, %d, %@, %f, %@);",
                 accountKey, timeStamp, type, transKey, date, amount, checked ? "Y" : "N"));
    AccountBalanceCache::invalidateAccount(accountKey);
    return lastKey("AccountTrans");
}

int expense(int accountKey, double amount, const std::string& date, const std::string& subcategory,
            const std::string& notes) {
    // Both keys stay 0 without a subcategory; with one, the call adds a 'Food' category of its
    // own.
    int subKey = 0, catKey = 0;
    if (!subcategory.empty()) {
        run("INSERT INTO Category (name) VALUES ('Food');");
        catKey = lastKey("Category");
        run(fnd::sql("INSERT INTO SubCategory (catKey, name) VALUES (%d, %@);", catKey, subcategory));
        subKey = lastKey("SubCategory");
    }
    run(fnd::sql(
        "INSERT INTO Expense (date, catKey, subCatKey, amount, notes, payFrom) VALUES (%@, %d, %d, %f, %@, %d);", date,
        catKey, subKey, amount, notes, accountKey));
    const int key = lastKey("Expense");
    row(accountKey, 1, key, amount, date);
    // The expense's key, not that of its register row, so that callers can change the entry
    // afterwards.
    return key;
}

int income(int accountKey, const std::string& name, double amount, const std::string& date) {
    run(fnd::sql("INSERT INTO Income (name, date, amount, notes) VALUES (%@, %@, %f, '');", name, date, amount));
    const int key = lastKey("Income");
    row(accountKey, 2, key, amount, date);
    return key;
}

void manyExpenses(int accountKey, int count, const std::string& newest) {
    run("BEGIN;");
    for (int i = 0; i < count; ++i) {
        // Goes back one day per entry: 3 entries with the newest on 2026-12-10 fall on 12-10,
        // 12-09 and 12-08.
        const std::string date = text(fnd::sql("SELECT date(%@, %@);", newest, fnd::format("-%d days", i)));
        run(fnd::sql("INSERT INTO Expense (date, catKey, subCatKey, amount, notes) VALUES (%@, 0, 0, 1.0, %@);", date,
                     fnd::format("n%d", i)));
        run(
            fnd::sql("INSERT INTO AccountTrans (accountKey, timeStamp, transType, transKey, transDate, transAmount) "
                     "VALUES (%d, '2026-01-01', 1, (SELECT max(key) FROM Expense), %@, 1.0);",
                     accountKey, date));
    }
    run("COMMIT;");
    AccountBalanceCache::invalidateAccount(accountKey);
}

}  // namespace accountstest
