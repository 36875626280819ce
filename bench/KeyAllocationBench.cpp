// New keys when a ledger put in place of this one holds the top key (2^31-1): 100 payees added
// locally in one caller transaction to a Payee table that holds the keys 1..N one after another,
// with the top key or without it. Without it each new key is the largest plus one; with it, the
// smallest free key, found past the N keys held. The counter "x ordinary" of an add at the top is
// its processor time over that of the same adds without the top key, for the same N.
#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <string>

#include "BenchDocuments.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/WriteBatch.h"
#include "Platform/foundation/Format.h"

namespace {

constexpr int kAdds = 100;

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

BenchDocuments& documentsOnce() {
    static BenchDocuments documents;
    return documents;
}

void holdKeys(int held, bool top) {
    Utilities::runSql("DELETE FROM Payee;", "bench");
    Utilities::runSql(fnd::format("WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < %d) "
                                  "INSERT INTO Payee (key, deviceKey, name) SELECT n, n, 'Held' FROM k;",
                                  held),
                      "bench");
    if (top)
        Utilities::runSql("INSERT INTO Payee (key, deviceKey, name) VALUES (2147483647, 2147483647, 'Top');", "bench");
}

double& ordinarySeconds(int held) {
    static std::map<int, double> figures;
    return figures[held];
}

void addPayees(benchmark::State& state, bool top) {
    documentsOnce();
    const int held = static_cast<int>(state.range(0));
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        holdKeys(held, top);
        state.ResumeTiming();
        const double start = cpuSeconds();
        WriteBatch batch;
        for (int i = 0; i < kAdds; ++i)
            if (PayeeSync::addPayee("Payee " + std::to_string(i), "", "", "", "") < 1)
                state.SkipWithError("an add failed");
        batch.commit();
        total += cpuSeconds() - start;
    }
    const double mean = total / static_cast<double>(state.iterations());
    if (!top)
        ordinarySeconds(held) = mean;
    else if (ordinarySeconds(held) > 0)
        state.counters["x ordinary"] = mean / ordinarySeconds(held);
}

void BM_AddPayeesBelowTheTop(benchmark::State& state) { addPayees(state, false); }
void BM_AddPayeesWithTheTopHeld(benchmark::State& state) { addPayees(state, true); }

BENCHMARK(BM_AddPayeesBelowTheTop)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddPayeesWithTheTopHeld)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
