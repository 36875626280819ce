#pragma once
// Per-account balances, funds in and out, and the home-currency total of included accounts.

class AccountBalanceCache {
public:
    static void invalidateAccount(int accountKey);
    static void invalidateAllAccounts();
};
