#pragma once
// A classification the person taught for an account's transactions: a row of the local table
// FIHints.
#include <string>

struct FIHint {
    int key = 0;
    int accountKey = 0;
    std::string trnType;
    std::string name;  // the full name of the transaction that was classified
    int processAs = 0;
    int catKey = 0;
    int subCatKey = 0;
    int payeeKey = 0;
    int account2Key = 0;
};
