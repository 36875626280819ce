#pragma once
// A ledger account as the bank-transaction screens know it: its key and name. The linked
// institution's login details join it with the credentials store.
#include <string>

struct FIInfo {
    int accountKey = 0;
    std::string name;  // the ledger account's name
};
