#pragma once
// One recurring income definition.
#include <string>

struct RecurringIncome {
    int key = 0;
    std::string name;
    double amount = 0;
    std::string startDate;
    std::string nextGenDate;
    int timesAYear = 0;  // frequency code
    std::string notes;
    int addIncomeTo = 0;
    std::string currency;
    std::string currencyAmount;
    std::string endDate;  // empty: no end
    bool generateNow = false;
};
