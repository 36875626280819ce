#pragma once
// What a screen hands the expense detail list when it opens it for the detail expenses of one
// subcategory between two days (both included, "yyyy-MM-dd").
#include <string>

class ExpenseListRange {
public:
    virtual ~ExpenseListRange() = default;
    virtual void showSubCategoryExpenses(int subCatKey, const std::string& startDate, const std::string& endDate) = 0;
};
