// How long the clean-up of the 100,000-expense ledger (LedgerGenerator.h) holds the main thread: a
// fifth of the expenses are deleted, leaving their pages free, and the compaction is asked for; while
// it runs on its worker, the main thread reads an account's balance, as the home screen does,, again
// and again. The figures are the compaction's whole time, the longest of those reads beside one
// read while nothing else runs, and the file's size before and after beside the bare limit (the same
// rows in a plain SQLite file, VACUUMed, BareLedger.h). The ledger is either one this version made or
// one an earlier version wrote, without incremental vacuum, whose first compaction is a whole one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "BareLedger.h"
#include "BenchDocuments.h"
#include "Classes/ledger/core/LedgerCompaction.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/db.h"
#include "LedgerGenerator.h"
#include "Platform/foundation/Files.h"

namespace {

using Clock = std::chrono::steady_clock;

long long number(const std::string& sql) { return std::stoll(Utilities::getSingleValueFromSql(sql, "bench")); }

double megabytes(long long bytes) { return static_cast<double>(bytes) / 1e6; }

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

long long fileBytes() { return number("PRAGMA page_count;") * number("PRAGMA page_size;"); }

// One read of an account's balance from its movements, as the home screen makes it when its cache
// has none, and how long it took.
Clock::duration balanceRead() {
    const Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(
        Utilities::getSingleValueFromSql("SELECT sum(transAmount) FROM AccountTrans WHERE accountKey = 1;", "bench"));
    return Clock::now() - start;
}

enum class Made { ByThisVersion, ByAnEarlierVersion };

// A fresh ledger for each run, closed before its folder goes.
struct Ledger {
    BenchDocuments documents;
    Ledger() { ledger::generate(); }
    ~Ledger() { Utilities::detachDataBase(); }
    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;
};

// Deletes the first 70,000 expenses (of 100,000) with their account movements, leaving their pages
// free near the start of the file: the rows after them are moved into them.
void freeSomePages() {
    ledger::detail::exec("DELETE FROM AccountTrans WHERE transType = 1 AND transKey <= 70000;");
    ledger::detail::exec("DELETE FROM Expense WHERE key <= 70000;");
    ledger::detail::exec("PRAGMA wal_checkpoint(TRUNCATE);");
}

void BM_CompactionBesideTheMainThread(benchmark::State& state) {
    const Ledger ledger;
    if (static_cast<Made>(state.range(0)) == Made::ByAnEarlierVersion)
        ledger::detail::exec("PRAGMA auto_vacuum = NONE; VACUUM;");
    for (auto _ : state) {
        state.PauseTiming();
        freeSomePages();
        ledger::detail::exec("PRAGMA wal_checkpoint(TRUNCATE);");
        Clock::duration alone{};
        for (int i = 0; i < 20; ++i) alone = std::max(alone, balanceRead());
        const long long before = fileBytes();
        const long long freeBefore = number("PRAGMA freelist_count;") * number("PRAGMA page_size;");
        state.ResumeTiming();

        std::atomic<bool> done{false};
        const Clock::time_point start = Clock::now();
        LedgerCompaction::compactWhenMuchFreeSpace();
        std::thread waiter([&done] {
            LedgerCompaction::waitForCompaction();
            done = true;
        });
        Clock::duration longest{};
        int reads = 0;
        while (!done) {
            longest = std::max(longest, balanceRead());
            ++reads;
        }
        const Clock::duration whole = Clock::now() - start;
        waiter.join();

        state.PauseTiming();
        state.counters["compaction ms"] = milliseconds(whole);
        state.counters["longest read ms"] = milliseconds(longest);
        state.counters["read alone ms"] = milliseconds(alone);
        state.counters["reads"] = reads;
        state.counters["before MB"] = megabytes(before);
        state.counters["free MB before"] = megabytes(freeBefore);
        state.counters["after MB"] = megabytes(fileBytes());
        state.counters["after file MB"] =
            megabytes(static_cast<long long>(fnd::Files::size(db::databasePath()).value_or(0)));
        state.counters["after free pages"] = static_cast<double>(number("PRAGMA freelist_count;"));
        const bench::BareLedger bare;
        bare.run("PRAGMA auto_vacuum = NONE; VACUUM;");
        state.counters["bare MB"] = megabytes(bare.number("PRAGMA page_count;") * bare.number("PRAGMA page_size;"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CompactionBesideTheMainThread)
    ->Arg(static_cast<int>(Made::ByThisVersion))
    ->Arg(static_cast<int>(Made::ByAnEarlierVersion))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
