#pragma once
// One account, with the formatter of its currency.
#include <optional>
#include <string>

#include "Platform/foundation/NumberFormatter.h"

struct BVAccount {
    int key = 0;
    std::string name;
    std::string accountType;
    std::string icon;
    double balance = 0;  // opening balance as of balanceDate, in the account's currency
    std::string balanceDate;
    bool deleteOK = false;  // account active
    bool includeAccount = false;
    std::string currency;  // a NULL column reads as the home currency
    std::optional<fnd::NumberFormatter> currencyStyle;
};
