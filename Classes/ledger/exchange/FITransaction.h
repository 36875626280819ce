#pragma once
// One FITrans row as the review list shows it.
#include <string>

struct FITransaction {
    int key = 0;
    std::string type;  // trnType
    std::string name;
    std::string date;    // datePosted
    std::string amount;  // trnAmount, as kept (FITrans.h)
};
