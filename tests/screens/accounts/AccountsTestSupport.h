#pragma once
// Ledger rows for the accounts screens' tests, written with plain SQL. The test clock stands at
// 2026-12-13 12:00.
#include <memory>
#include <string>

#include "Classes/ledger/core/BVAccount.h"

namespace accountstest {

// An active account counted in the home totals; `balanceDate` "" is stored as NULL.
std::shared_ptr<BVAccount> account(const std::string& name, double balance, const std::string& balanceDate,
                                   const std::string& currency = "USD", const std::string& type = "Checking");
// A register row; the time stamp orders rows of one day (later is newer).
int row(int accountKey, int type, int transKey, double amount, const std::string& date,
        const std::string& timeStamp = "2026-01-01 00:00:00", bool checked = false);
// An expense on a subcategory (created with its category when subcategory is not empty), with its row.
int expense(int accountKey, double amount, const std::string& date, const std::string& subcategory,
            const std::string& notes = "");
// An income with its row.
int income(int accountKey, const std::string& name, double amount, const std::string& date);
// `count` expenses of 1.00 each, one a day back from `newest`, with their rows (in one transaction).
void manyExpenses(int accountKey, int count, const std::string& newest);
std::string text(const std::string& sql);

}  // namespace accountstest
