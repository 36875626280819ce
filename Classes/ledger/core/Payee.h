#pragma once
// One payee.
#include <string>

struct Payee {
    int key = 0;
    std::string name;
    std::string accountNumber;  // column accountNum
    std::string phoneNumber;    // column phoneNum
    std::string webURL;
    std::string notes;
};
