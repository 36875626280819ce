#pragma once
// One line of an account register.
#include <string>

struct AccountTrans {
    int key = 0;
    int accountKey = 0;
    int transType = 0;
    int transKey = 0;
    double transAmount = 0;  // in the account's currency
    std::string transDate;
    bool checked = false;   // reconciled
    double newBalance = 0;  // running balance after this line
};
