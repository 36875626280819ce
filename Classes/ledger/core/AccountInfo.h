#pragma once
// Balances of one account as the account balance cache computes them.
#include <string>

struct AccountInfo {
    double openingBalance = 0;
    std::string balanceDate;
    double fundsIn = 0;          // transaction types 2, 4 and 8 since the balance date
    double fundsOut = 0;         // transaction types 1, 3 and 7 since the balance date
    double currentBalance = 0;   // opening + in - out
    double currentBalance2 = 0;  // the same, counted up to today only
    double futureBalance = 0;    // counting every dated transaction
    double recoFundsIn = 0;
    double recoFundsOut = 0;
    double reconciledBalance = 0;
};
