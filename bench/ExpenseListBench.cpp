// The monthly expense list and the search on the 100,000-expense ledger (see LedgerGenerator.h),
// on a tablet, each change drawn all the way to the page's event stream: stepping the list from one
// cycle to the next (its rows read, its sections built and the open ones drawn), and a search for
// two words over every expense and income entry. Each is printed beside the bare limit measured in
// the same run: the same statements' rows read through plain SQL, without the screen (target: each
// well under 50 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchDocuments.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/ExpenseViewController.h"
#include "Classes/screens/entry/ListCycle.h"
#include "Classes/screens/entry/SearchExpenceViewController.h"
#include "EventStreamPage.h"
#include "LedgerGenerator.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/NavigationController.h"

namespace {

BenchDocuments& ledgerOnce() {
    static BenchDocuments documents;
    static const bool generated = (ledger::generate(), true);
    (void)generated;
    return documents;
}

// Two searches of two words, each a generated subcategory's name ("Sub 21"): every iteration
// searches the other one, so that each draws a change.
const std::vector<std::string>& searches() {
    static const std::vector<std::string> texts = Utilities::getMultiValuesFromSql(
        "SELECT name FROM SubCategory WHERE name LIKE 'Sub %' ORDER BY key DESC LIMIT 2;", "");
    return texts;
}

// Reads every row of a statement, as the screens read them.
double readAll(fnd::SqlStatement& rows) {
    double sum = 0;
    while (rows.step())
        for (int c = 0; c < rows.columnCount(); ++c) sum += static_cast<double>(rows.columnText(c).size());
    return sum;
}

// Steps back and forth between this cycle and the one before, every section open.
void BM_MonthlyListStepsACycle(benchmark::State& state) {
    ledgerOnce();
    EventStreamPage page;
    ExpenseViewController::listState() = {};
    auto list = std::make_shared<ExpenseViewController>();
    page.show(ui::NavigationController::withRoot(list));
    page.update();
    for (int section = 1; section < 64; ++section) list->expandButtonPressed(section);
    page.update();
    std::size_t rows = 0, bytes = 0;
    bool back = true;
    for (auto _ : state) {
        if (back)
            list->leftButtonPressed();
        else
            list->rightButtonPressed();
        back = !back;
        bytes += page.update();
        for (const auto& section : list->items()) rows += section.size();
    }
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
    state.counters["bytes/update"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MonthlyListStepsACycle)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bare limit: the same cycles' rows and totals through plain SQL.
void BM_BareSqlSameCycles(benchmark::State& state) {
    ledgerOnce();
    const int cycleStart = BVAppSettings::getMonthlyCycleStart();
    bool back = true;
    for (auto _ : state) {
        const auto cycle = ListCycle::cycle(back ? -1 : 0, cycleStart);
        back = !back;
        fnd::SqlStatement rows(Utilities::theDateBase(), ExpenseViewController::cycleQuery(cycle, false));
        benchmark::DoNotOptimize(readAll(rows));
        benchmark::DoNotOptimize(HomeViewCache::expensesOfCycle(cycle));
    }
}
BENCHMARK(BM_BareSqlSameCycles)->Unit(benchmark::kMillisecond)->UseRealTime();

// Typing the second word of the search: both tables searched, the found rows drawn.
void BM_SearchTwoWords(benchmark::State& state) {
    ledgerOnce();
    EventStreamPage page;
    auto search = std::make_shared<SearchExpenceViewController>();
    page.show(ui::NavigationController::withRoot(search));
    page.update();
    std::size_t found = 0, bytes = 0, n = 0;
    for (auto _ : state) {
        search->searchBarTextDidChange(*search->searchBar(), searches()[n++ % 2]);
        bytes += page.update();
        found += search->searchResults().size();
    }
    state.counters["rows"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    state.counters["bytes/update"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SearchTwoWords)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bare limit: the same two statements with the same words, through plain SQL.
void BM_BareSqlSameSearch(benchmark::State& state) {
    ledgerOnce();
    std::size_t n = 0;
    for (auto _ : state) {
        const auto words = SearchExpenceViewController::wordsOf(searches()[n++ % 2]);
        fnd::SqlStatement expenses(Utilities::theDateBase(), SearchExpenceViewController::expenseQuery(words));
        benchmark::DoNotOptimize(readAll(expenses));
        fnd::SqlStatement income(Utilities::theDateBase(), SearchExpenceViewController::incomeQuery(words));
        benchmark::DoNotOptimize(readAll(income));
    }
}
BENCHMARK(BM_BareSqlSameSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
