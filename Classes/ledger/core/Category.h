#pragma once
// One category, with the budget figures the budget screens compute for it.
#include <string>

struct Category {
    int key = 0;
    std::string name;
    std::string icon;  // image file name
    bool deleteOK = false;
    double curMonthExp = 0;      // spending in the period shown
    double budgetAmount = 0;     // budget for the period shown
    double availableAmount = 0;  // budget left in the current cycle
    int budgetCycle = 0;
};
