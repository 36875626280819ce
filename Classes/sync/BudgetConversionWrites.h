#pragma once
// The three budget writes the data steps convert the monthly budgets of older ledgers through:
// the budget setting of a subcategory, the record of a closed period, and the rollover carried
// again through the closed periods. They have the arguments of SubCategorySync's budget writes and
// write the same rows; until those writes are part of this ledger they queue nothing for a group,
// and once they are, these forward to them. All three join the caller's transaction when one is
// open. Amounts and rollover balances are number texts ("" is 0). Main thread only.
#include <string>

class BudgetConversionWrites {
public:
    // The subcategory's budget of `budgetType`: cycle, start of the current period (its end follows
    // from the cycle's offset), rollover on or off with the rollover carried into it, the half of a
    // twice-a-month period. expenseType -1 leaves the subcategory as it is. cleanHistory: a changed
    // cycle or start drops the subcategory's overrides.
    static bool setBudget2(int catKey, int subCatKey, int expenseType, const std::string& amount, int budgetCycle,
                           const std::string& startDate, bool rolloverOnOff, const std::string& rolloverBalance,
                           const std::string& budgetType, int modulus, bool needTrans, bool cleanHistory);
    // Records a closed period; a period already recorded stays as it is.
    static bool addBudgetHistory(int catKey, int subCatKey, const std::string& budgetType, const std::string& amount,
                                 const std::string& startDate, const std::string& endDate,
                                 const std::string& rolloverBalance, bool rolloverOnOff);
    // Carries the rollover again through the closed periods from the one holding `expDate` on,
    // into the current budget setting.
    static bool adjustBudgetHistory(int subCatKey, const std::string& expDate);
};
