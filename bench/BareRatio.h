#pragma once
// A write beside the bare limit of the same rows, measured in the same run: the bare benchmark
// (named BM_Bare...) is registered before the writes it stands beside, and each write reports the counter "x bare", its
// processor time per iteration over the median of the bare runs of the same rows so far. A write
// may stand beside another write instead, its reference (timeReference, timeBesideReference). The
// machine may be shared: processor time of this thread, and medians, hold where wall time would not.
// (scripts/bench-gate.py fails CI on a median "x bare" above its bound.)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

inline double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The seconds of each bare run, by the rows it wrote.
inline std::vector<double>& bareRuns(const std::string& rows) {
    static std::map<std::string, std::vector<double>> runs;
    return runs[rows];
}

inline double median(std::vector<double> figures) {
    if (figures.empty()) return 0;
    const auto middle = figures.begin() + static_cast<std::ptrdiff_t>(figures.size() / 2);
    std::nth_element(figures.begin(), middle, figures.end());
    return *middle;
}

enum class Kind { Bare, Write };

// The processor seconds of `run` per iteration, after `prepare` (outside the timing) for each;
// `stored` checks the rows at the end.
inline double timeEach(benchmark::State& state, const std::function<void()>& prepare, const std::function<void()>& run,
                       const std::function<bool()>& stored) {
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        const double start = cpuSeconds();
        run();
        total += cpuSeconds() - start;
    }
    if (!stored()) state.SkipWithError("not every row was stored");
    return total / static_cast<double>(state.iterations());
}

// Times `run` as timeEach does. A bare run keeps its figure; a write gets "x bare" beside it.
inline void timeBesideBare(benchmark::State& state, Kind kind, const std::string& rows,
                           const std::function<void()>& prepare, const std::function<void()>& run,
                           const std::function<bool()>& stored) {
    const double mean = timeEach(state, prepare, run, stored);
    if (kind == Kind::Bare) {
        bareRuns(rows).push_back(mean);
    } else if (const double bare = median(bareRuns(rows)); bare > 0) {
        state.counters["x bare"] = mean / bare;
    }
}

// A write that others stand beside in place of a bare limit, registered before them: its figure is
// kept under the reference's name, and it reports the counter "reference".
inline void timeReference(benchmark::State& state, const std::string& reference, const std::function<void()>& prepare,
                          const std::function<void()>& run, const std::function<bool()>& stored) {
    bareRuns("reference " + reference).push_back(timeEach(state, prepare, run, stored));
    state.counters["reference"] = 1;
}

// A write beside a reference of the same run (timeReference): the counter "x <reference>" is its
// processor time over the median of the reference's runs.
inline void timeBesideReference(benchmark::State& state, const std::string& reference,
                                const std::function<void()>& prepare, const std::function<void()>& run,
                                const std::function<bool()>& stored) {
    const double mean = timeEach(state, prepare, run, stored);
    if (const double figure = median(bareRuns("reference " + reference)); figure > 0)
        state.counters["x " + reference] = mean / figure;
}

}  // namespace bench
