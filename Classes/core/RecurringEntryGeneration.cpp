/*
 * Every generator returns false at once and touches no data, so a caller has nothing to save
 * afterwards.
 */
#include "Classes/core/RecurringEntryGeneration.h"

bool RecurringEntryGeneration::generateRecurringIncomes() { return false; }
bool RecurringEntryGeneration::generateRecurringTransfers() { return false; }
bool RecurringEntryGeneration::generateRecurringExpenses() { return false; }
bool RecurringEntryGeneration::generateRecurringBills() { return false; }
bool RecurringEntryGeneration::generateBudgetHistory() { return false; }
