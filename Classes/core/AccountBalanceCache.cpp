/*
 * Both invalidation calls have empty bodies, so they change nothing.
 */
#include "Classes/core/AccountBalanceCache.h"

void AccountBalanceCache::invalidateAccount(int) {}
void AccountBalanceCache::invalidateAllAccounts() {}
