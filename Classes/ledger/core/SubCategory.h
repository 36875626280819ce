#pragma once
// One subcategory, with its budget figures of the current cycle or of a report's period.
#include <string>

struct SubCategory {
    int key = 0;
    int catKey = 0;
    std::string catName;
    std::string name;
    std::string icon;
    bool deleteOK = false;
    int expenseType = 0;
    double budgetAmount = 0;
    int budgetCycle = 0;
    double rolloverBalance = 0;  // carried into the current cycle
    double expenseAmount = 0;    // spent in the current cycle
    double availableAmount = 0;  // budget + rollover - spending
    double curMonthExp = 0;      // spent in a report's period
};
