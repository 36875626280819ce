#pragma once
// One account listed in an institution's account-information reply.
#include <string>

struct FIAccount {
    int accountType = 0;  // 0 investment (INVACCTFROM), 1 bank (BANKACCTFROM), 2 credit card (CCACCTFROM)
    std::string acctId;
    std::string bankId;           // bank accounts only
    std::string bankAccountType;  // ACCTTYPE as sent, bank accounts only
    std::string brokerId;         // investment accounts only
    std::string desc;             // the listing's DESC, may be empty

    bool operator==(const FIAccount&) const = default;
};
