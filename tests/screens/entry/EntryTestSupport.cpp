/*
 * Writes ledger rows for the entry screens' tests straight into the database and swaps the expense
 * form in the screen catalogue for a recording one. The helpers pass their SQL to run(), which
 * throws when a statement fails. Where the application keeps derived state, a helper refreshes it
 * after the write, so a screen opened next sees the new rows.
 */
#include "EntryTestSupport.h"

#include <stdexcept>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/ExpenseAddViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"

namespace entrytest {

namespace {
void run(const std::string& sql) {
    // Throwing ends the test at the failed statement; otherwise it would go on and fail later on a
    // missing row.
    if (!Utilities::runSql(sql, "Test statement failed")) throw std::runtime_error("failed: " + sql);
}
}  // namespace

ExpenseFormStandIn::ExpenseFormStandIn() {
    ScreenCatalogue::add("ExpenseAddViewController", [this] {
        auto form = std::make_shared<Form>();
        // Only a weak reference is kept, so last() answers nullptr once the screens have released
        // the form.
        last_ = form;
        return form;
    });
}

ExpenseFormStandIn::~ExpenseFormStandIn() {
    ScreenCatalogue::add("ExpenseAddViewController", [] { return std::make_shared<ExpenseAddViewController>(); });
}

void addCategory(int catKey, const std::string& name, int seqNum, int subCatKey, const std::string& subName) {
    // OR IGNORE lets several subcategories share a category: a second call with the same catKey
    // keeps the first name and position and just adds its subcategory.
    run(fnd::sql("INSERT OR IGNORE INTO Category (key, name, icon, deleteOK, seqNum) VALUES (%d, %@, '', 'Y', %d);",
                 catKey, name, seqNum));
    run(
        fnd::sql("INSERT INTO SubCategory (key, catKey, name, icon, deleteOK, seqNum) VALUES (%d, %d, %@, "
                 "'Cart.png', 'Y', 0);",
                 subCatKey, catKey, subName));
}

int addExpense(const std::string& date, int catKey, int subCatKey, double amount, const std::string& notes,
               int masterKey) {
    run(
        fnd::sql("INSERT INTO Expense (date, catKey, subCatKey, amount, notes, isDetailEntry, masterKey) VALUES "
                 "(%@, %d, %d, %f, %@, 'Y', %d);",
                 date, catKey, subCatKey, amount, notes, masterKey));
    // The highest key belongs to the row just inserted as long as keys are handed out in ascending
    // order.
    return std::stoi(Utilities::getSingleValueFromSql("SELECT max(key) FROM Expense;", ""));
}

void useHome(const std::string& currency, const std::string& locale) {
    run(fnd::sql("UPDATE Settings SET currency = %@, locale = %@, showAmountInNumbers = 'N';", currency, locale));
    // The currency setup is run again after the update so that it picks up the new settings.
    BVAppSettings::initCurrency();
}

int addAccount(const std::string& name, const std::string& type, double balance, int seqNum,
               std::optional<std::string> currency, bool active) {
    // The active flag is stored in deleteOK, "Y" for an active account. The currency goes in as a
    // fragment because it is either already quoted or the bare word NULL, which a quoted value
    // would turn into text.
    run(
        fnd::sql("INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum, "
                 "currency) VALUES (%@, %@, %f, '2026-12-01', 'Y', %@, %d, %@);",
                 name, type, balance, active ? "Y" : "N", seqNum,
                 currency ? fnd::SqlFragment(fnd::sqlQuote(*currency)) : fnd::SqlFragment("NULL")));
    // The row bypasses the ledger's own code, so balances cached earlier have to be dropped here.
    AccountBalanceCache::invalidateAllAccounts();
    return std::stoi(Utilities::getSingleValueFromSql("SELECT max(key) FROM Account;", ""));
}

}  // namespace entrytest
