#pragma once
// The ledger's part of the daily tasks that run 5 seconds after the app becomes active, and of the
// generation that a significant time change runs: the first-run-of-day test, the orphan clean-up,
// the generation transaction that ends by setting Settings.lastRun, and the exchange-rate refresh
// of the active accounts' currencies. The application delegate runs them in order and adds what
// belongs to the screens (the cloud backup, the "Bills Due" alert). The retention operations and
// the count of recurring entries waiting on other devices stand ready but nothing runs them yet.
// Main thread only.
#include <string>

class DailyTasks {
public:
    // Whether the day of Settings.lastRun lies before today. An empty, NULL or unreadable lastRun
    // answers false: the daily tasks then wait until a generation has written it.
    static bool isFirstRunOfDay();

    // The clean-up: the orphan expenses, the devices without an identifier and the budget history
    // without a start go, each kind in one statement outside any transaction. When the file then has
    // much free space (hasMuchFreeSpace) it is compacted on a worker (LedgerCompaction), so that the
    // main thread goes on meanwhile.
    static void runConsistencyChecks();
    // LedgerCompaction's: a quarter of the file's pages or more are free, and at least its minimum.
    static bool hasMuchFreeSpace();
    // Blocks until a compaction started has ended (before the connection closes, and in tests and
    // benchmarks).
    static void waitForCompaction();

    // What a generation run did.
    enum class Generation {
        NotRun,     // no device identifier file yet: nothing generated, lastRun unchanged
        Nothing,    // ran and wrote lastRun; nothing was due
        Generated,  // ran, wrote lastRun and generated entries (the caches were cleared)
    };
    // One transaction: the due recurring income, transfers, expenses and bills and the budget
    // roll-over, then lastRun set to the time read when it began. When anything was generated the
    // budget cycle and account balance caches are cleared in full.
    static Generation autoGenerateEntries();

    // The active accounts' currencies other than the home currency, in row order, joined by ",".
    static std::string accountCurrenciesToRefresh();
    // Fetches their exchange rates (synchronously), clears the account balance cache in full and
    // refreshes the whole home screen.
    static void fetchExchangeRates();

    // Whether bill reminders are on (Settings.showBillReminders).
    static bool billRemindersOn();

    // Retention, by whole months before the month of `referenceDay` ("yyyy-MM-dd"): income and
    // expense rows older than Settings.deleteExpenseAfter months go (an expense with its receipt
    // photo; a subcategory left without detail expenses may be deleted again), and expenses older
    // than Settings.deleteReceiptAfter months lose their photos. A setting below 1 keeps everything.
    // The rows go directly, outside the write classes: nothing is queued for the group.
    static void deleteOldIncomeEntries(const std::string& referenceDay);
    static void deleteOldExpenseEntries(const std::string& referenceDay);
    static void deleteOldReceipts(const std::string& referenceDay);

    // Whether recurring income, transfers, expenses or bills are due for generation on the devices
    // that created them (not yet generated there), or a budget setting has ended.
    static bool recurringEntriesWaitElsewhere();
};
