#pragma once
// The generation of due recurring entries and the budget roll-over, run inside the caller's one
// transaction (the daily generation's). Each answers whether it generated anything.
//
// Entry point only: the generators are not built yet, so each generates nothing and answers false.
class RecurringEntryGeneration {
public:
    static bool generateRecurringIncomes();
    static bool generateRecurringTransfers();
    static bool generateRecurringExpenses();
    static bool generateRecurringBills();
    static bool generateBudgetHistory();
};
