// The memory a backup restored over Wi-Fi takes, as the app restores it: the Backup/Restore screen
// waits for the upload, a computer's browser posts a container of 600 MB (the ledger and one large
// receipt photo; BRIVANE_BENCH_RESTORE_MB sets another size) to its Wi-Fi server on loopback, the
// screen unpacks and checks it, and the person confirms the restore. The figure is the peak of the
// process's resident memory over the whole restore above what it held when the upload began
// (VmHWM, reset before: the container is made beforehand and counts nowhere). Run by hand:
//   build/bench/bench_WiFiRestoreBench
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/screens/app/Suicide.h"
#include "Classes/screens/exchange/BackupRestoreViewController.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Driver.h"
#include "Platform/ui/Window.h"
#include "bench/BenchDocuments.h"
#include "bench/BenchSockets.h"

namespace {

// A container of about `mb` MiB: this device's ledger and a photo of random bytes (which do not
// compress), written to `path`.
bool makeContainer(const std::string& path, std::uint64_t mb) {
    const std::string photo = fnd::Files::join(Utilities::theReceiptsDir(), "1.jpg");
    writeRandomFile(photo, mb);
    const bool made = BackupContainer::makeFile(BackupContainer::Receipts::Included, path);
    fnd::Files::remove(photo);
    return made;
}

void BM_RestoreAnUploadedBackup(benchmark::State& state) {
    BenchDocuments documents;
    ::setenv("BRIVANE_WIFI_ADDRESS", "127.0.0.1", 1);
    const std::string container = fnd::Files::join(documents.base, "Brivane.data");
    if (!makeContainer(container, mbFromEnvironment("BRIVANE_BENCH_RESTORE_MB", 600)))
        return state.SkipWithError("the container could not be made");
    const std::uint64_t bytes = *fnd::Files::size(container);

    ui::Application::shared().reset();
    ui::Device::setKind(ui::DeviceKind::Tablet);
    Suicide::setTerminator([] {});
    auto screen = std::make_shared<BackupRestoreViewController>();
    ui::Application::shared().window().setRootViewController(screen);
    ui::Application::shared().window().makeKeyAndVisible();
    ui::Driver d;
    for (auto _ : state) {
        screen->restoreAppData();
        fnd::RunLoop::main().runUntilIdle();
        const double before = residentMB();
        resetPeak();
        std::atomic<bool> done{false};
        std::thread sender([&] {
            uploadForm(static_cast<unsigned short>(Utilities::getWWWPort()), "/" + Utilities::getWWWAccessCode() + "/",
                       "Brivane.data", bytes, [&](int fd) {
                           std::ifstream in(container, std::ios::binary);
                           std::string piece(64 * 1024, '\0');
                           while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount())
                               sendAll(fd, piece.substr(0, static_cast<std::size_t>(in.gcount())));
                       });
            done = true;
        });
        while (!done) {
            fnd::RunLoop::main().runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sender.join();
        fnd::RunLoop::main().runUntilIdle();
        if (!d.pressAlertButton("Restore")) return state.SkipWithError("the restore was not asked for");
        fnd::RunLoop::main().runUntilIdle();
        state.counters["container_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
        state.counters["peak_growth_MB"] = peakMB() - before;
        if (!d.alert() || d.alert()->title() != "Backup data has been restored")
            state.SkipWithError("the restore did not finish");
    }
    Utilities::stopHTTPServer();
    ui::Application::shared().reset();
}
BENCHMARK(BM_RestoreAnUploadedBackup)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
