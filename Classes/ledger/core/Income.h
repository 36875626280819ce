#pragma once
// One income row.
#include <string>

struct Income {
    int key = 0;
    std::string date;
    std::string name;
    double amount = 0;  // home currency
    std::string notes;
    int masterKey = 0;
    int addIncomeTo = 0;  // account key
    std::string currency;
    std::string currencyAmount;
};
