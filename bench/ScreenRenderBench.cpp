// How long a screen change takes to reach the browser: a table of 200 rows is reloaded, laid out,
// drawn to JSON and delivered on the page's event stream (target: well under 100 ms).
#include <benchmark/benchmark.h>

#include <boost/asio.hpp>

#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TableViewController.h"
#include "Platform/ui/Window.h"
#include "Platform/web/ScreenServer.h"
#include "Platform/web/ScreenSnapshot.h"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

class Ledger : public ui::TableViewController {
public:
    Ledger() : TableViewController(ui::TableViewStyle::Grouped) { setTitle("Expenses"); }
    int generation = 0;
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 200; }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override {
        auto cell = t.dequeueReusableCell("Row");
        if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Subtitle, "Row");
        cell->textLabel()->setText("Groceries " + std::to_string(ip.row));
        cell->detailTextLabel()->setText("12/" + std::to_string(generation) + " · $" + std::to_string(ip.row * 3) +
                                         ".50");
        cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
        return cell;
    }
};

std::shared_ptr<Ledger> showLedger() {
    fnd::RunLoop::main().adoptCurrentThread();
    ui::Application::shared().reset();
    ui::Device::setKind(ui::DeviceKind::Tablet);
    auto ledger = std::make_shared<Ledger>();
    ui::Application::shared().window().setRootViewController(ui::NavigationController::withRoot(ledger));
    return ledger;
}

// Model to JSON only.
void BM_DrawTableOf200Rows(benchmark::State& state) {
    auto ledger = showLedger();
    web::ScreenSnapshot snapshot;
    for (auto _ : state) {
        ++ledger->generation;
        ledger->tableView()->reloadData();
        benchmark::DoNotOptimize(snapshot.render());
    }
    ui::Application::shared().reset();
}
BENCHMARK(BM_DrawTableOf200Rows)->Unit(benchmark::kMillisecond);

// Model change to the bytes arriving on the page's event stream.
void BM_TableOf200RowsReachesTheBrowser(benchmark::State& state) {
    auto ledger = showLedger();
    web::ScreenServer server;
    if (!server.start()) {
        state.SkipWithError("server did not start");
        return;
    }
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), server.port()});
    const std::string req =
        "GET /" + server.token() + "/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n";
    asio::write(socket, asio::buffer(req));
    asio::streambuf buf;
    auto readEvent = [&] {
        const auto n = asio::read_until(socket, buf, "\n\n");
        buf.consume(n);
        return n;
    };
    readEvent();  // headers and the first drawing
    std::size_t bytes = 0;
    for (auto _ : state) {
        ++ledger->generation;
        ledger->tableView()->reloadData();
        fnd::RunLoop::main().runUntilIdle();
        bytes += readEvent();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    socket.close();
    server.stop();
    ui::Application::shared().reset();
}
BENCHMARK(BM_TableOf200RowsReachesTheBrowser)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
