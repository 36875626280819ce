#pragma once
// How the expense lists read their rows: the columns they select from Expense joined with its
// Category C and SubCategory S, and the Expense record made of one row.
#include <optional>
#include <string>

#include "Classes/ledger/core/Expense.h"
#include "Platform/foundation/SqlStatement.h"

class ExpenseRows {
public:
    // The 17 columns read, in the order `read` takes them; kColumnsWithReceipt adds the receipt flag.
    static constexpr const char* kColumns =
        "Expense.key, date, Expense.catKey, subCatKey, C.name, S.name, Expense.amount, periods, notes, isDetailEntry, "
        "masterKey, S.icon, Expense.payFrom, Expense.payeeKey, Expense.billKey, Expense.currency, "
        "Expense.currencyAmount";
    static constexpr const char* kColumnsWithReceipt =
        "Expense.key, date, Expense.catKey, subCatKey, C.name, S.name, Expense.amount, periods, notes, isDetailEntry, "
        "masterKey, S.icon, Expense.payFrom, Expense.payeeKey, Expense.billKey, Expense.currency, "
        "Expense.currencyAmount, Expense.includesReceipt";

    // The current row's expense. A NULL currency reads as `homeCurrency`, a NULL currency amount as
    // the text of the amount column, other NULLs as empty text or 0; an 18th column, when the
    // statement has one, is the receipt flag.
    static Expense read(const fnd::SqlStatement& row, const std::string& homeCurrency);

    // The expense stored under `key`, receipt flag included (its category names empty when they are
    // gone); none when there is no such row.
    static std::optional<Expense> byKey(int key);
};
