#pragma once
// The ledger's part of the daily tasks that run 5 seconds after the app becomes active, and of the
// generation that a significant time change runs: the first-run-of-day test, the orphan clean-up,
// the generation transaction that ends by setting Settings.lastRun, and the exchange-rate refresh
// of the active accounts' currencies. The application delegate runs them in order and adds what
// belongs to the screens (the cloud backup, the "Bills Due" alert). Main thread only.
#include <string>

class DailyTasks {
public:
    // Whether the day of Settings.lastRun lies before today. An empty, NULL or unreadable lastRun
    // answers false: the daily tasks then wait until a generation has written it.
    static bool isFirstRunOfDay();

    // Five statements, each on its own outside any transaction; the last compacts the database.
    static void runConsistencyChecks();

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
};
