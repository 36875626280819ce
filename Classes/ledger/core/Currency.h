#pragma once
// One row of the Currency table; its exchange rate is read where it is needed.
#include <string>

struct Currency {
    int key = 0;
    std::string name;
    std::string code;
    std::string locale;
};
