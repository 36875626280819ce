/*
 * Puts rows straight into the open ledger with SQL, so that the bank-file tests can build on them.
 * Helpers that insert a row and answer its key run their statement through run() and then read the
 * key back with lastKey(). The last two functions serve the sample statement files, as text or as
 * a copy in the Import folder.
 */
#include "ledger/exchange/BankImportTestSupport.h"

#include <gtest/gtest.h>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/CurrencyTable.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "ledger/exchange/ExchangeTestSupport.h"

namespace banktest {

namespace {

// ASSERT_TRUE leaves this function alone: the test is marked failed, but the calling helper goes
// on with its next statement.
void run(const std::string& sql) { ASSERT_TRUE(Utilities::runSql(sql, "test")) << sql; }

// Takes the greatest key as that of the row just inserted, so it has to be asked right after the
// insert.
int lastKey(const char* table) {
    return std::stoi(
        Utilities::getSingleValueFromSql(fnd::sql("SELECT max(key) FROM %@;", fnd::SqlFragment(table)), ""));
}

}  // namespace

int addAccount(const std::string& name, const std::string& currency) {
    // The currency goes in as a fragment because NULL must stand unquoted; a code is therefore
    // quoted by hand first.
    run(
        fnd::sql("INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, currency) "
                 "VALUES (%@, 'Checking', 0, '2026-12-01', 'Y', 'Y', %@);",
                 name, currency.empty() ? fnd::SqlFragment("NULL") : fnd::SqlFragment(fnd::sqlQuote(currency))));
    // The insert goes past the balance cache, so the cached balances are dropped afterwards.
    AccountBalanceCache::invalidateAllAccounts();
    return lastKey("Account");
}

void useHome(const std::string& currency) {
    run(fnd::sql("UPDATE Settings SET currency = %@;", currency));
    BVAppSettings::initCurrency();
}

void addRate(const std::string& code, double rate) {
    // The row has to exist first, as an UPDATE without a matching row changes nothing.
    addCurrency(code);
    run(fnd::sql("UPDATE Currency SET exchangeRate = %f WHERE code = %@;", rate, code));
}

void addCurrency(const std::string& code) {
    if (Utilities::getSingleValueFromSql(fnd::sql("SELECT count(*) FROM Currency WHERE code = %@;", code), "") == "0")
        CurrencyTable::addLocaleForCurrency(code);
}

int addSubCategory(const std::string& category, const std::string& subCategory, int* catKey) {
    run(fnd::sql("INSERT INTO Category (name) VALUES (%@);", category));
    const int cat = lastKey("Category");
    run(fnd::sql("INSERT INTO SubCategory (catKey, name) VALUES (%d, %@);", cat, subCategory));
    if (catKey) *catKey = cat;
    return lastKey("SubCategory");
}

int addPending(int accountKey, const std::string& type, const std::string& name, const std::string& amount,
               const std::string& datePosted, char state, int processAs, int catKey, int subCatKey, int account2Key) {
    // Counts on across calls, which gives each pending row its own fiTID within the process: "T1",
    // "T2" and so on.
    static int next = 0;
    run(
        fnd::sql("INSERT INTO FITrans (accountKey, fiTID, trnType, datePosted, trnAmount, name, processState, "
                 "processAs, catKey, subCatKey, payeeKey, account2Key) VALUES (%d, %@, %@, %@, %@, %@, %@, %d, %d, %d, "
                 "0, %d);",
                 accountKey, "T" + std::to_string(++next), type, datePosted, amount, name, std::string(1, state),
                 processAs, catKey, subCatKey, account2Key));
    return lastKey("FITrans");
}

std::string sampleFile(const std::string& relativePath) {
    return testenv::fileText(std::string(BRIVANE_FIXTURES) + "/bank-files/" + relativePath);
}

std::string putInImportFolder(const std::string& relativePath, const std::string& name) {
    fnd::Files::createDirectory(Utilities::theImportDir());
    const std::string path = fnd::Files::join(Utilities::theImportDir(), name);
    EXPECT_TRUE(fnd::Files::copy(std::string(BRIVANE_FIXTURES) + "/bank-files/" + relativePath, path));
    return path;
}

}  // namespace banktest
