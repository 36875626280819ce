#pragma once
// What a screen hands the expense detail list when it opens it for the detail expenses of one
// subcategory between two days (both included). The list's class takes it on when it is built;
// until then the catalogue's placeholder stands in and nothing is handed over.
#include <string>

class ExpenseListRange {
public:
    virtual ~ExpenseListRange() = default;
    virtual void showSubCategoryExpenses(int subCatKey, const std::string& startDate, const std::string& endDate) = 0;
};
