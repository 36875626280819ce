#pragma once
// A fresh database with small ledgers built row by row, for the calculation caches' tests. Every
// test starts with empty caches and the clock on a day it chooses.
#include <optional>
#include <string>

#include "Classes/ledger/core/AccountTrans.h"
#include "support/TestEnv.h"

class LedgerTest : public testenv::DbTest {
protected:
    // Noon of that local day.
    static void setToday(int year, int month, int day);
    static void resetCaches();

    static int addCategory(const std::string& name);
    static int addSubCategory(int catKey, const std::string& name, int expenseType = 1);
    static void setBudget(int subCatKey, int cycle, const std::string& start, const std::string& end,
                          const std::string& amount, const std::string& rollover = "0", int modulus = 0,
                          bool rolloverOn = true);
    static void addBudgetHistory(int subCatKey, const std::string& start, const std::string& end,
                                 const std::string& amount, const std::string& rollover = "0");
    static void addOverride(int subCatKey, const std::string& start, const std::string& end, const std::string& amount);
    static int addExpense(int subCatKey, const std::string& date, double amount, bool detail = true);
    static int addIncome(const std::string& date, double amount);

    // An active account included in the home totals unless told otherwise; a nullopt balance date
    // or currency is stored as NULL.
    static int addAccount(double balance, std::optional<std::string> balanceDate,
                          std::optional<std::string> currency = std::nullopt, bool included = true, bool active = true);
    static void addMovement(int accountKey, TransType transType, const std::string& date, double amount,
                            bool checked = false);
    static void setRate(const std::string& code, const std::string& rate);

    static std::string watchValue(const std::string& key);
    static int lastKey(const std::string& table);
};
