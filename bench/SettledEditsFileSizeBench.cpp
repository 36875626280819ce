// The ledger file of a device in a family of two with the 100,000-expense ledger (LedgerGenerator.h),
// after a burst of 1,000, then one of 1,300 and then one of 5,000 edits of its expenses, each saved as
// the expense form saves it while the relay is out of reach. The relay (brivane-sync on loopback, served by this
// process's other threads) then comes back, the device sends what waits and the family's order
// settles it; at that quiet moment the app gives back the room the settled changes kept, and the
// daily clean-up runs after. The figures are the file's size (its log written into it) before the
// burst, with the burst's changes waiting, once they settled and after the daily clean-up, beside
// the bare limit: the same rows in a plain SQLite file, VACUUMed (BareLedger.h). "free %" is the
// share of the file's pages that are free at each point. The time is the whole burst's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "BareLedger.h"
#include "BenchDocuments.h"
#include "BenchFamily.h"
#include "BenchRelay.h"
#include "Classes/ledger/core/DailyTasks.h"
#include "Classes/ledger/core/Expense.h"
#include "Classes/ledger/core/LedgerCompaction.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "LedgerGenerator.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/services/Reachability.h"

namespace {

long long number(const std::string& sql) { return std::stoll(Utilities::getSingleValueFromSql(sql, "bench")); }

double megabytes(long long bytes) { return static_cast<double>(bytes) / 1e6; }

struct FileSize {
    long long bytes = 0;
    double freeShare = 0;
};

FileSize fileSize() {
    const long long pages = number("PRAGMA page_count;");
    return {pages * number("PRAGMA page_size;"),
            100.0 * static_cast<double>(number("PRAGMA freelist_count;")) / static_cast<double>(pages)};
}

bool settled() {
    return number("SELECT count(*) FROM SyncOwnSent;") + number("SELECT count(*) FROM SyncOwnUndo;") == 0;
}

// The expenses were made on this device before it joined the family: each names this device as its
// origin, under its own key, as the device's own rows do.
struct Device {
    BenchDocuments documents;
    BenchRelay relay;
    int ownOrigin = 0, expenses = 0, edits = 0;

    Device() {
        const ledger::Size size;
        ledger::generate(size);
        expenses = size.expenses;
        bench::joinAFamily(relay);
        ownOrigin = DbSync::getDeviceIdKey(DbSync::getDeviceID());
        ledger::detail::exec(fnd::format("UPDATE Expense SET deviceIdKey = %d, deviceKey = key;", ownOrigin));
        LedgerCompaction::waitForCompaction();
    }

    // A new amount and note for `count` expenses spread over the ledger, each saved on its own.
    void editExpenses(int count) {
        for (int i = 0; i < count; ++i, ++edits) {
            const int key = 1 + static_cast<int>((static_cast<long long>(edits) * 7919) % expenses);
            const auto expense = ExpenseSync::getExpenseWithDeviceIdKey(ownOrigin, key);
            if (!expense) std::abort();
            const double amount = expense->amount + 1.25;
            if (!ExpenseSync::addUpdateExpense(&*expense, nullptr, false, expense->date, expense->catKey,
                                               expense->subCatKey, amount, expense->periods,
                                               "Edited " + std::to_string(edits), expense->payFrom, expense->payeeKey,
                                               expense->currency, fnd::format("%.2f", amount), 0, true))
                std::abort();
            DbSync::fireUpdates();
            fnd::RunLoop::main().runUntilIdle();
        }
    }

    // The relay is back: what waits goes up, and polls follow until the family's order settled it.
    static void comeBack() {
        svc::Reachability::setStatusForTesting(svc::NetworkStatus::ReachableViaWiFiNetwork);
        DbSync::fireUpdates();
        if (!bench::pump([] { return bench::waitingChanges() == 0; })) std::abort();
        for (int polls = 0; !settled(); ++polls) {
            if (polls == 20) std::abort();
            bench::pause();
            if (!bench::pump([] { return bench::waitingChanges() == 0; })) std::abort();
        }
        bench::pause();  // the quiet moment after the last upload
        LedgerCompaction::waitForCompaction();
    }
};

Device& deviceOnce() {
    static Device device;
    return device;
}

void report(benchmark::State& state, const char* name, const FileSize& size) {
    state.counters[std::string(name) + " MB"] = megabytes(size.bytes);
    state.counters[std::string(name) + " free %"] = size.freeShare;
}

void BM_SettledEditsOnALargeLedger(benchmark::State& state) {
    Device& device = deviceOnce();
    for (auto _ : state) {
        const FileSize before = fileSize();
        svc::Reachability::setStatusForTesting(svc::NetworkStatus::NotReachable);
        device.editExpenses(static_cast<int>(state.range(0)));
        const FileSize waiting = fileSize();
        Device::comeBack();
        const FileSize settledFile = fileSize();
        DailyTasks::runConsistencyChecks();
        DailyTasks::waitForCompaction();
        const FileSize cleanedUp = fileSize();

        state.PauseTiming();
        report(state, "before", before);
        report(state, "waiting", waiting);
        report(state, "settled", settledFile);
        report(state, "cleaned up", cleanedUp);
        const bench::BareLedger bare;
        bare.run("VACUUM;");
        state.counters["bare MB"] = megabytes(bare.number("PRAGMA page_count;") * bare.number("PRAGMA page_size;"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettledEditsOnALargeLedger)
    ->Arg(1000)
    ->Arg(1300)
    ->Arg(5000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
