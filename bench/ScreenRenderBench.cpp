// How long a screen change takes to reach the browser, with a table of 100,000 rows on a tablet:
// the model changes, is laid out, drawn to JSON and what changed is delivered on the page's event
// stream. Three updates: the table's first drawing, scrolling a screenful further, one row
// changing. Each is printed beside the bare limit measured in the same run: the same number of
// bytes written to and read from a loopback socket, without the model (target: each update well
// under 16 ms).
#include <benchmark/benchmark.h>

#include <array>
#include <boost/asio.hpp>

#include "EventStreamPage.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TableViewController.h"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

constexpr int kRows = 100000;

class Ledger : public ui::TableViewController {
public:
    Ledger() : TableViewController(ui::TableViewStyle::Plain) { setTitle("Expenses"); }
    int changedRow = -1;
    int generation = 0;
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return kRows; }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override {
        auto cell = t.dequeueReusableCell("Row");
        if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Subtitle, "Row");
        cell->textLabel()->setText("Groceries " + std::to_string(ip.row));
        const int day = ip.row == changedRow ? generation : ip.row % 28 + 1;
        cell->detailTextLabel()->setText("12/" + std::to_string(day) + " · $" + std::to_string(ip.row * 3) + ".50");
        cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
        return cell;
    }
};

// A page's event stream on a served screen.
class Page : public EventStreamPage {
public:
    std::shared_ptr<Ledger> showLedger() {
        auto ledger = std::make_shared<Ledger>();
        show(ui::NavigationController::withRoot(ledger));
        return ledger;
    }
};

// The bytes of each kind of update, for the bare limit measured after it.
std::array<std::size_t, 3> updateBytes{};

void report(benchmark::State& state, std::size_t bytes, std::size_t updates, std::size_t slot) {
    updateBytes[slot] = updates ? bytes / updates : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["bytes/update"] = static_cast<double>(updateBytes[slot]);
}

void BM_FirstDrawOf100000Rows(benchmark::State& state) {
    Page page;
    std::size_t bytes = 0;
    for (auto _ : state) {
        page.showLedger();
        bytes += page.update();
    }
    report(state, bytes, state.iterations(), 0);
}

// Runs `change` on the ledger's table, drawn once already, then delivers what changed.
template <typename Change>
void measureUpdates(benchmark::State& state, std::size_t slot, Change change) {
    Page page;
    auto ledger = page.showLedger();
    page.update();
    auto& table = *ledger->tableView();
    std::size_t bytes = 0;
    for (auto _ : state) {
        change(*ledger, table);
        bytes += page.update();
    }
    report(state, bytes, state.iterations(), slot);
}

void BM_ScrollAScreenfulIn100000Rows(benchmark::State& state) {
    double y = 0;
    measureUpdates(state, 1, [&y](Ledger&, ui::TableView& table) {
        const double screenful = table.bounds().height;
        y += screenful;
        if (y > kRows * 44.0 - 2 * screenful) y = screenful;
        table.userScrolled({0, y});
    });
}

void BM_OneRowOf100000Changes(benchmark::State& state) {
    measureUpdates(state, 2, [](Ledger& ledger, ui::TableView& table) {
        ledger.changedRow = 3;
        ++ledger.generation;
        table.reloadRows({{0, 3}});
    });
}

// The bare limit: as many bytes through a loopback socket as the update before it carried.
void BM_BareSocketWithTheSameBytes(benchmark::State& state) {
    const std::size_t size = std::max<std::size_t>(updateBytes[static_cast<std::size_t>(state.range(0))], 16);
    const std::string event = "data: " + std::string(size - 8, 'x') + "\n\n";
    asio::io_context io;
    tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    tcp::socket writer(io), reader(io);
    writer.connect(acceptor.local_endpoint());
    acceptor.accept(reader);
    asio::streambuf buf;
    for (auto _ : state) {
        asio::write(writer, asio::buffer(event));
        buf.consume(asio::read_until(reader, buf, "\n\n"));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(event.size() * state.iterations()));
    state.counters["bytes/update"] = static_cast<double>(event.size());
}

BENCHMARK(BM_FirstDrawOf100000Rows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSocketWithTheSameBytes)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScrollAScreenfulIn100000Rows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSocketWithTheSameBytes)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneRowOf100000Changes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSocketWithTheSameBytes)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
