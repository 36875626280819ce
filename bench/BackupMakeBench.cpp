// The memory and time making a backup takes, as the app makes it: the Wi-Fi backup screen writes the
// container of the ledger and one large receipt photo (random bytes, which do not compress) of 150
// MB into its web root (BRIVANE_BENCH_BACKUP_MB sets another size), and the e-mail and cloud backups
// make the same container as bytes. The figure is the peak of the process's resident memory while it
// is made above what it held before (VmHWM, reset before), beside the container's size; beside the
// time, the bare limit: a plain copy of the same photo in the same run. Run by hand:
//   build/bench/bench_BackupMakeBench
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/screens/exchange/BackupRestoreViewController.h"
#include "Platform/foundation/Files.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Window.h"
#include "bench/BenchDocuments.h"
#include "bench/BenchSockets.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MakeABackup(benchmark::State& state) {
    BenchDocuments documents;
    ::setenv("BRIVANE_WIFI_ADDRESS", "127.0.0.1", 1);
    const std::string photo = fnd::Files::join(Utilities::theReceiptsDir(), "1.jpg");
    writeRandomFile(photo, mbFromEnvironment("BRIVANE_BENCH_BACKUP_MB", 150));
    ui::Application::shared().reset();
    ui::Device::setKind(ui::DeviceKind::Tablet);
    auto screen = std::make_shared<BackupRestoreViewController>();
    ui::Application::shared().window().setRootViewController(screen);
    ui::Application::shared().window().makeKeyAndVisible();
    const std::string inWebRoot = fnd::Files::join(Utilities::getWWWRoot(), BackupContainer::kWorkingFile);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        fnd::Files::copy(photo, photo + ".copy");
        state.counters["bare_copy_s"] = secondsSince(start);
        fnd::Files::remove(photo + ".copy");

        double before = residentMB();
        resetPeak();
        start = std::chrono::steady_clock::now();
        screen->backupAppData();
        state.counters["wifi_s"] = secondsSince(start);
        state.counters["wifi_peak_growth_MB"] = peakMB() - before;
        state.counters["container_MB"] = static_cast<double>(fnd::Files::size(inWebRoot).value_or(0)) / 1048576.0;
        Utilities::stopHTTPServer();

        before = residentMB();
        resetPeak();
        start = std::chrono::steady_clock::now();
        const auto bytes = BackupContainer::make(BackupContainer::Receipts::Included);
        state.counters["bytes_s"] = secondsSince(start);
        state.counters["bytes_peak_growth_MB"] = peakMB() - before;
        if (!bytes) state.SkipWithError("the container could not be made");
    }
    ui::Application::shared().reset();
}
BENCHMARK(BM_MakeABackup)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
