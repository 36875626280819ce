#pragma once
// One transfer between two accounts.
#include <string>

struct Transfer {
    int key = 0;
    std::string transferDate;
    int fromAccount = 0;
    int toAccount = 0;
    double amount = 0;  // what arrives, in the to-account's currency
    std::string notes;
    int billKey = 0;
    std::string currency;        // of what leaves the from-account
    std::string currencyAmount;  // what leaves the from-account
};
