#pragma once
// The top of the ledger: connects what the database level tells (LedgerEvents) to the classes above
// it that act on it. Every program that uses the ledger calls connect() once at its start, before
// the first open (main, the test programs, the benchmarks and the demos); further calls do nothing.
//
//   ConnectionClosing  WriteStatement::forgetAll
//   LedgerClosed       BVAppSettings::initCurrency, BudgetAmountCache::invalidateAll,
//                      AccountBalanceCache::invalidateAllAccounts
//   LedgerOpened       DbSync::updateDeviceIdIfNeeded
//   DataStepsDue       db::performDataUpgradeAsync
//   RoutineDue         BillReminderSchedule::rebuild
class LedgerWiring {
public:
    static void connect();
};
