#pragma once
// One computed budget of a subcategory over a date range, kept for reuse.
#include <string>

struct SubCatPeriodBudget {
    int subCatKey = 0;
    std::string startDate;
    std::string endDate;
    double amount = 0;
};
