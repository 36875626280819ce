#pragma once
// One budget period of a subcategory in its budget history.
#include <string>

struct HistoryEntry {
    std::string startDate;  // first day, "yyyy-MM-dd"
    std::string endDate;    // last day
    double amount = 0;      // the period's budget
    double rolloverBalance = 0;
    double expense = 0;  // detail expenses within the period
};
