#pragma once
// Ledger rows for the bank-file tests: accounts, a category, pending bank transactions, and the
// sample statement files.
#include <string>

namespace banktest {

// An active account; an empty currency is stored as NULL (the home currency).
int addAccount(const std::string& name, const std::string& currency = "");
// The home currency, and a currency's rate (one unit in the home currency).
void useHome(const std::string& currency);
void addRate(const std::string& code, double rate);
// The currency's row, with its locale and no rate, unless it has one.
void addCurrency(const std::string& code);
// A category with one subcategory; answers the subcategory's key (its category in *catKey).
int addSubCategory(const std::string& category, const std::string& subCategory, int* catKey = nullptr);
// A pending FITrans row of the account; answers its key.
int addPending(int accountKey, const std::string& type, const std::string& name, const std::string& amount,
               const std::string& datePosted = "20261201", char state = 'U', int processAs = 0, int catKey = 0,
               int subCatKey = 0, int account2Key = 0);
// The text of a sample statement file under tests/fixtures/bank-files.
std::string sampleFile(const std::string& relativePath);
// Copies a sample file into the Import folder under `name`; answers its path there.
std::string putInImportFolder(const std::string& relativePath, const std::string& name);

}  // namespace banktest
