// The memory a backup restored over Wi-Fi takes, as the app restores it: the Backup/Restore screen
// waits for the upload, a computer's browser posts a container of 600 MB (the ledger and one large
// receipt photo; BRIVANE_BENCH_RESTORE_MB sets another size) to its Wi-Fi server on loopback, the
// screen unpacks and checks it, and the person confirms the restore. The figure is the peak of the
// process's resident memory over the whole restore above what it held when the upload began
// (VmHWM, reset before: the container is made beforehand and counts nowhere). Beside it, from the
// same run, the same container dropped on the app's page (posted to the screen server's document
// route as the page posts it), and a restore link opened in the page (its route), each from the
// request to the restore's end: "MiB over Wi-Fi" is their peak above the Wi-Fi restore's. Run by hand:
//   build/bench/bench_WiFiRestoreBench
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/ledger/exchange/BackupFile.h"
#include "Classes/screens/app/Suicide.h"
#include "Classes/screens/exchange/BackupRestoreViewController.h"
#include "Classes/screens/exchange/URLCommands.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/Value.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Driver.h"
#include "Platform/ui/Window.h"
#include "Platform/web/ScreenServer.h"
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

// The device of the benchmarks, and the container they restore, made once.
struct Restored {
    BenchDocuments documents;
    std::string container = fnd::Files::join(documents.base, "Brivane.data");
    bool made = makeContainer(container, mbFromEnvironment("BRIVANE_BENCH_RESTORE_MB", 600));
    std::uint64_t bytes = made ? *fnd::Files::size(container) : 0;
};

Restored& restored() {
    static Restored device;
    return device;
}

// The Wi-Fi restore's peak growth, the figure the others stand beside.
double& wiFiGrowthMB() {
    static double growth = 0;
    return growth;
}

void BM_RestoreAnUploadedBackup(benchmark::State& state) {
    ::setenv("BRIVANE_WIFI_ADDRESS", "127.0.0.1", 1);
    const std::string& container = restored().container;
    if (!restored().made) return state.SkipWithError("the container could not be made");
    const std::uint64_t bytes = restored().bytes;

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
        state.counters["peak_growth_MB"] = wiFiGrowthMB() = peakMB() - before;
        if (!d.alert() || d.alert()->title() != "Backup data has been restored")
            state.SkipWithError("the restore did not finish");
    }
    Utilities::stopHTTPServer();
    ui::Application::shared().reset();
}
BENCHMARK(BM_RestoreAnUploadedBackup)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The app's own answer to a document or a link handed to it.
struct Opener : ui::ApplicationDelegate {
    bool applicationOpenURL(ui::Application&, const std::string& url) override { return URLCommands::openURL(url); }
};

// Posts `body` of `bytes` bytes to the screen server's `route` as the page does (`sendBody` sends it
// on the socket) while the main run loop turns, answers "Yes" to the question the app asks and
// measures the peak growth of the whole, from the request to the restore's end, beside the Wi-Fi
// restore's.
void restoreThroughThePage(benchmark::State& state, const std::string& route, const std::string& type,
                           std::uint64_t bytes, const std::function<void(int fd)>& sendBody) {
    fnd::RunLoop::main().adoptCurrentThread();
    ui::Application::shared().reset();
    Opener opener;
    ui::Application::shared().setDelegate(&opener);
    ui::Application::shared().setDocumentTypes(BackupFile::extensions());
    Suicide::setTerminator([] {});
    web::ScreenServer server;
    if (!server.start()) return state.SkipWithError("the screen server did not start");
    ui::Driver d;
    for (auto _ : state) {
        URLCommands::resetForTesting();
        fnd::RunLoop::main().runUntilIdle();
        const double before = residentMB();
        resetPeak();
        std::atomic<bool> done{false};
        std::thread page([&] {
            const int fd = connectTo(server.port());
            sendAll(fd, "POST /" + server.token() + "/" + route + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                            std::to_string(server.port()) + "\r\nConnection: close\r\nContent-Type: " + type +
                            "\r\nContent-Length: " + std::to_string(bytes) + "\r\n\r\n");
            sendBody(fd);
            char answer[4096];
            while (::recv(fd, answer, sizeof answer, 0) > 0) {
            }
            ::close(fd);
            done = true;
        });
        while (!done) {
            fnd::RunLoop::main().runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        page.join();
        fnd::RunLoop::main().runUntilIdle();
        if (!d.pressAlertButton("Yes")) return state.SkipWithError("the restore was not asked for");
        fnd::RunLoop::main().runUntilIdle();
        state.counters["container_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
        state.counters["peak_growth_MB"] = peakMB() - before;
        state.counters["MiB over Wi-Fi"] = peakMB() - before - wiFiGrowthMB();
        if (!d.alert() || d.alert()->title() != "Restore successful" || !d.pressAlertButton("OK"))
            return state.SkipWithError("the restore did not finish");
        Suicide::resetForTesting();
        Suicide::setTerminator([] {});
    }
    server.stop();
    ui::Application::shared().reset();
}

// The container dropped on the page under the name a Wi-Fi backup downloads as.
void BM_RestoreADocument(benchmark::State& state) {
    if (!restored().made) return state.SkipWithError("the container could not be made");
    restoreThroughThePage(state, "document?name=Brivane.data", "application/octet-stream", restored().bytes,
                          [](int fd) {
                              std::ifstream in(restored().container, std::ios::binary);
                              std::string piece(64 * 1024, '\0');
                              while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount())
                                  sendAll(fd, piece.substr(0, static_cast<std::size_t>(in.gcount())));
                          });
}
BENCHMARK(BM_RestoreADocument)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A restore link opened in the page (#open=): a browser carries an address of at most 2 MB, so the
// link is that of a container of about 1 MiB (BRIVANE_BENCH_LINK_MB sets another size), not the large
// one; the route takes links of up to 4 MiB.
void BM_RestoreALink(benchmark::State& state) {
    const std::string container = fnd::Files::join(restored().documents.base, "link.data");
    if (!fnd::Files::exists(container) && !makeContainer(container, mbFromEnvironment("BRIVANE_BENCH_LINK_MB", 1)))
        return state.SkipWithError("the container could not be made");
    fnd::Value body;
    body["url"] = "tiramobv://localhost/restoreDatabase?" +
                  fnd::Base64::encode(*fnd::Files::read(container), fnd::Base64::Alphabet::UrlSafe);
    const std::string json = body.toJson();
    restoreThroughThePage(state, "open", "application/json", json.size(), [&](int fd) { sendAll(fd, json); });
}
BENCHMARK(BM_RestoreALink)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
