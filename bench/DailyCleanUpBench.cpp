// The daily clean-up on the 100,000-expense ledger (see LedgerGenerator.h): how long it holds the
// main thread, on a ledger with little free space and on one where a third of the expenses were
// deleted (its file then has many free pages to give back). Beside it, measured in the same run:
// the clean-up's statements and the compaction run as plain SQL, one after another.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchDocuments.h"
#include "Classes/ledger/core/DailyTasks.h"
#include "Classes/ledger/core/Utilities.h"
#include "LedgerGenerator.h"

namespace {

BenchDocuments& ledgerOnce() {
    static BenchDocuments documents;
    static const bool generated = (ledger::generate(), true);
    (void)generated;
    return documents;
}

// Deletes a third of the expenses, leaving their pages free in the file.
void freeSomePages() {
    ledger::detail::exec("DELETE FROM Expense WHERE key % 3 = 0;");
    ledger::detail::exec("PRAGMA wal_checkpoint(TRUNCATE);");
}

void cleanUp(benchmark::State& state, bool withFreePages) {
    ledgerOnce();
    for (auto _ : state) {
        state.PauseTiming();
        if (withFreePages) freeSomePages();
        state.ResumeTiming();
        DailyTasks::runConsistencyChecks();
        state.PauseTiming();
        DailyTasks::waitForCompaction();
        state.ResumeTiming();
    }
    state.counters["free pages after"] = std::stod(Utilities::getSingleValueFromSql("PRAGMA freelist_count;", "bench"));
}

void BM_BareSqlCleanUpStatementsAndVacuum(benchmark::State& state) {
    ledgerOnce();
    for (auto _ : state) {
        ledger::detail::exec("DELETE FROM Expense WHERE catKey not in (SELECT key from Category);");
        ledger::detail::exec("DELETE FROM Expense WHERE subCatKey not in (SELECT key from SubCategory);");
        ledger::detail::exec("DELETE FROM DeviceInfo WHERE deviceId = '' or deviceId = '0';");
        ledger::detail::exec("DELETE FROM Expense WHERE catKey > 0 and subCatKey = 0;");
        ledger::detail::exec("DELETE FROM BudgetHistory WHERE startDate < date('0000-01-01');");
        ledger::detail::exec("VACUUM;");
    }
}
BENCHMARK(BM_BareSqlCleanUpStatementsAndVacuum)->Unit(benchmark::kMillisecond)->UseRealTime();

// The time the main thread is held.
void BM_DailyCleanUpOnTheMainThread(benchmark::State& state) { cleanUp(state, false); }
BENCHMARK(BM_DailyCleanUpOnTheMainThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DailyCleanUpWithManyFreePagesOnTheMainThread(benchmark::State& state) { cleanUp(state, true); }
BENCHMARK(BM_DailyCleanUpWithManyFreePagesOnTheMainThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
