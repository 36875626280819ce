// The lists people open from the menu, on the 100,000-expense ledger (see LedgerGenerator.h) with
// 100,000 payees that the expenses pay, on a tablet: each list's first drawing, from opening the
// screen to its drawing delivered on the page's event stream, and the payee list scrolled to its
// last row; the payee list again with every name behind one letter (the crowded letter: 100,000
// payees in section A). Beside them the bare limit measured in the same run: every payee's name
// read through plain SQL in name order (target: every first drawing under 100 ms).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "BenchDocuments.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/PayeeViewController2.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EventStreamPage.h"
#include "LedgerGenerator.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TableView.h"

namespace {

constexpr int kPayees = 100000;

BenchDocuments& ledgerOnce() {
    static BenchDocuments documents;
    static const bool generated = [] {
        ledger::Size size;
        size.payees = kPayees;
        ledger::generate(size);
        return true;
    }();
    (void)generated;
    return documents;
}

// Opens the screen the catalogue makes under `name` and waits for its first drawing.
void firstDrawing(benchmark::State& state, const char* name) {
    ledgerOnce();
    EventStreamPage page;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto screen = ScreenCatalogue::open(name);
        page.show(ui::NavigationController::withRoot(screen));
        bytes += page.update();
        state.PauseTiming();
        page.show(std::make_shared<ui::ViewController>());
        page.update();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

void BM_BareSqlAllPayeeNames(benchmark::State& state) {
    ledgerOnce();
    for (auto _ : state) {
        fnd::SqlStatement rows(Utilities::theDateBase(), "SELECT name FROM Payee ORDER BY name;");
        std::size_t n = 0;
        while (rows.step()) n += rows.columnText(0).size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_BareSqlAllPayeeNames)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every payee's name behind one letter ("A" put in front of each), or back as generated.
void crowdPayeeNames(bool crowded) {
    static bool now = false;
    if (now == crowded) return;
    Utilities::runSql(crowded ? "UPDATE Payee SET name = 'A' || name;" : "UPDATE Payee SET name = substr(name, 2);",
                      "Couldn't rename the payees");
    now = crowded;
}

void payeeListFirstDrawing(benchmark::State& state, bool crowded) {
    ledgerOnce();
    crowdPayeeNames(crowded);
    firstDrawing(state, "PayeeViewController2");
}

void BM_PayeeListFirstDrawing(benchmark::State& state) { payeeListFirstDrawing(state, false); }
BENCHMARK(BM_PayeeListFirstDrawing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PayeeListFirstDrawingOneLetter(benchmark::State& state) { payeeListFirstDrawing(state, true); }
BENCHMARK(BM_PayeeListFirstDrawingOneLetter)->Unit(benchmark::kMillisecond)->UseRealTime();

// The list open, then scrolled to its last row: every drawn row's total is read.
void BM_PayeeListScrolledToItsEnd(benchmark::State& state) {
    ledgerOnce();
    crowdPayeeNames(false);
    EventStreamPage page;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = ScreenCatalogue::open<PayeeViewController2>("PayeeViewController2");
        page.show(ui::NavigationController::withRoot(list));
        page.update();
        state.ResumeTiming();
        ui::TableView& table = *list->tableView();
        const int last = table.numberOfSections() - 1;
        table.scrollToRow({last, table.numberOfRowsInSection(last) - 1}, ui::ScrollPosition::Bottom);
        page.update();
    }
}
BENCHMARK(BM_PayeeListScrolledToItsEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CategoryListFirstDrawing(benchmark::State& state) { firstDrawing(state, "CategoryViewController"); }
BENCHMARK(BM_CategoryListFirstDrawing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AccountListFirstDrawing(benchmark::State& state) { firstDrawing(state, "AccountViewController2"); }
BENCHMARK(BM_AccountListFirstDrawing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BillListFirstDrawing(benchmark::State& state) { firstDrawing(state, "BillsViewController"); }
BENCHMARK(BM_BillListFirstDrawing)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
