#pragma once
// One recurring bill definition.
#include <string>

struct RecurringBill {
    int key = 0;
    int billType = 0;
    int payeeOrAccountKey = 0;
    int recurringIndex = 0;  // frequency code
    int modulus = 0;
    int catKey = 0;
    int subCatKey = 0;
    int fromAccountKey = 0;
    std::string amount;  // kept as text, as in its table
    std::string nextGenDate;
    std::string currency;
    std::string currencyAmount;
    std::string endDate;  // empty: no end
    std::string notes;
    bool generateNow = false;
};
