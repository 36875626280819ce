#pragma once
// One recurring expense definition.
#include <string>

struct RecurringExpense {
    int key = 0;
    int catKey = 0;
    int subCatKey = 0;
    std::string catName;
    std::string subCatName;
    std::string amount;  // kept as text, as in its table
    int timesAYear = 0;  // frequency code
    std::string nextGenDate;
    int modulus = 0;  // twice a month: which of the two steps comes next
    int payFrom = 0;  // account key
    int payee = 0;    // payee key
    std::string currency;
    std::string currencyAmount;
    std::string endDate;  // empty: no end
    bool generateNow = false;
};
