/*
 * Numbers the replicated tables from 0 and gives each its table name, with the enum value as the
 * index into an array.
 */
#pragma once
// The replicated tables whose rows carry an origin pair (deviceIdKey, deviceKey), and their names.
#include <cstddef>
#include <iterator>

// The values run without gaps because replicatedTableName indexes by them; a table added here
// needs its name at the same place there.
enum class ReplicatedTable {
    Category,
    SubCategory,
    Expense,
    Income,
    Bill,
    Payee,
    Account,
    Transfer,
    RecurringExpense,
    RecurringIncome,
    RecurringTransfer,
    RecurringBill,
    BudgetSettings,
};

inline const char* replicatedTableName(ReplicatedTable table) {
    // In the order of ReplicatedTable.
    static const char* const names[] = {"Category",
                                        "SubCategory",
                                        "Expense",
                                        "Income",
                                        "Bill",
                                        "Payee",
                                        "Account",
                                        "Transfer",
                                        "RecurringExpense",
                                        "RecurringIncome",
                                        "RecurringTransfer",
                                        "RecurringBill",
                                        "BudgetSettings"};
    // BudgetSettings, the last value, is 12, so 13 names are required. The check compares the
    // count, not the order.
    static_assert(std::size(names) == static_cast<std::size_t>(ReplicatedTable::BudgetSettings) + 1);
    return names[static_cast<std::size_t>(table)];
}
