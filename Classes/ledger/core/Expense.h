#pragma once
// One expense row: a plain expense, the master of a divided or split expense, or one of its parts.
#include <string>

struct Expense {
    int key = 0;
    std::string date;
    int catKey = 0;
    int subCatKey = 0;
    std::string catName;
    std::string subCatName;
    std::string icon;   // the subcategory's icon
    double amount = 0;  // home currency
    int periods = 0;
    std::string notes;
    bool isDetailEntry = false;
    int masterKey = 0;
    int payFrom = 0;  // account key, 0 for none
    int payeeKey = 0;
    int billKey = 0;
    std::string currency;
    std::string currencyAmount;
    bool includesReceipt = false;
};
