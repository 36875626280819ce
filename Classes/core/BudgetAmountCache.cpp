/*
 * Both invalidation calls have empty bodies, so they drop nothing.
 */
#include "Classes/core/BudgetAmountCache.h"

void BudgetAmountCache::invalidateSubCategory(int) {}
void BudgetAmountCache::invalidateAll() {}
