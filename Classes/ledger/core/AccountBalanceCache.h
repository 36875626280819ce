#pragma once
// Per-account opening, current, future and reconciled balances with the funds in and out behind
// them, and the home-currency total of the active accounts included in the home totals.
// Amounts are in the account's own currency unless said otherwise. Main thread only.
#include <string>

#include "Classes/ledger/core/AccountInfo.h"
#include "Classes/ledger/core/HomeTotal.h"

class AccountBalanceCache {
public:
    static AccountInfo fetchAccountData(int accountKey);
    static double getCurrentBalance(int accountKey);
    static double getCurrentBalanceExcludingFutureTrans(int accountKey);
    static double getFutureBalance(int accountKey);
    static double getOpeningBalance(int accountKey);
    static std::string getBalanceDate(int accountKey);
    static double getReconciledBalance(int accountKey);
    static double getFundsIn(int accountKey);
    static double getFundsOut(int accountKey);
    static double getRecoFundsIn(int accountKey);
    static double getRecoFundsOut(int accountKey);
    // In the home currency; computing it sends the new "accounts" text to the watch. An account
    // whose currency has no known rate is left out (HomeTotal says what).
    static double getAccountTotal();
    static const HomeTotal& getAccountHomeTotal();

    // Drop the figures of one account (or of all) and compute the total again at once.
    static void invalidateAccount(int accountKey);
    static void invalidateAllAccounts();
};
