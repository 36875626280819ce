#pragma once
// One recurring transfer definition.
#include <string>

struct RecurringTransfer {
    int key = 0;
    std::string name;
    int fromAccount = 0;
    int toAccount = 0;
    double amount = 0;
    std::string nextGenDate;
    int timesAYear = 0;
    std::string currency;
    std::string currencyAmount;
    std::string endDate;  // empty: no end
    bool generateNow = false;
};
