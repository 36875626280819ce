#pragma once
// What every write operation shares: this device's origin key, the origin-pair look-ups of each
// replicated table, queueing the operation while in a group, clearing what a change made stale, and
// the home-screen refresh after a local change.
//
// The shape of a write class built on them:
//   Internal operation:  WriteTransaction tx(needTrans);
//                        int key = tx.insert(...); tx.exec(...); tx.storeSequence(lastUpdateSeq);
//                        if (!tx.commit()) return 0;        // rolled back (or left to the caller)
//                        WriteRules::clearStale(stale);     // then answer the key
//   local entry:         Internal with this device's key, -1, -1; on success WriteRules::queue(op)
//                        and, where the class refreshes the home screen, WriteRules::refreshHome.
//   apply entry:         read every field through SyncPayload; return when accept() fails or the
//                        record is not here; else Internal with the sequence number. No queue, no
//                        refresh.
#include <initializer_list>
#include <string>
#include <vector>

class SyncOperation;

// The replicated tables whose rows carry an origin pair (deviceIdKey, deviceKey).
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

// What a committed change made stale.
struct StaleData {
    std::vector<int> accounts;       // AccountBalanceCache::invalidateAccount for each
    bool allAccounts = false;        // AccountBalanceCache::invalidateAllAccounts
    std::vector<int> subCategories;  // BudgetAmountCache::invalidateSubCategory for each
    bool allBudgets = false;         // BudgetAmountCache::invalidateAll
    bool budgetRanges = false;       // BudgetCalc::clearCache
    bool expenseTotals = false;      // HomeViewCache::clearExpenseCache
    bool incomeTotals = false;       // HomeViewCache::clearIncomeCache
    bool billReminders = false;      // BillReminderSchedule::rebuild
};

class WriteRules {
public:
    // This device's DeviceInfo key: the deviceIdKey of every row it creates.
    static int thisDeviceIdKey();

    // ---- Origin-pair look-ups ----
    // Local key of the row with that origin pair. An empty or "0" identifier means the key is
    // already local and is answered unchanged; no matching row answers 0.
    static int localKeyWithDeviceId(ReplicatedTable table, const std::string& deviceId, int deviceKey);
    // Identifier of the device that created the row; "" when the key is 0, has no row, or its
    // deviceIdKey names no DeviceInfo row.
    static std::string deviceIdForKey(ReplicatedTable table, int key);
    // The row's deviceKey, 0 when there is no row.
    static int deviceKeyForKey(ReplicatedTable table, int key);
    // DeviceInfo.deviceName of the device that created the row, "" when none.
    static std::string deviceNameForKey(ReplicatedTable table, int key);

    // ---- After the change ----
    // Queues the operation in the outbox (update type "Any") while the device is in a group.
    // Answers false only when queueing was needed and failed.
    static bool queue(const SyncOperation& operation);
    static void clearStale(const StaleData& stale);

    // The home screen's refresh of each HomeSection, in order (through LedgerHooks).
    static void refreshHome(std::initializer_list<int> sections);

    static const char* tableName(ReplicatedTable table);
};
