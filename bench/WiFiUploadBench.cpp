// A 64 MB upload to the Wi-Fi transfer server on loopback, as a browser's form sends it: the time
// it takes and the growth of the process's resident memory while it runs (the upload is streamed
// into its file piece by piece, so the growth stays far below its size). Beside it, the bare limit:
// the same bytes sent to a plain socket whose reader writes them into a file.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "bench/BenchDocuments.h"
#include "bench/BenchSockets.h"

namespace {

constexpr std::size_t kFileBytes = 64u << 20;

// Sends the form's body for a file of kFileBytes (64 KB at a time).
void upload(unsigned short port, const std::string& path) {
    uploadForm(port, path, "bench.bin", kFileBytes, [](int fd) {
        const std::string piece(64 * 1024, 'b');
        for (std::size_t sent = 0; sent < kFileBytes; sent += piece.size()) sendAll(fd, piece);
    });
}

void BM_UploadToTheWiFiServer(benchmark::State& state) {
    BenchDocuments documents;
    ::setenv("BRIVANE_WIFI_ADDRESS", "127.0.0.1", 1);
    for (auto _ : state) {
        Utilities::stopHTTPServer();
        Utilities::startHTTPServerWithPostForOFX();
        const double before = residentMB();
        double peak = before;
        std::atomic<bool> done{false};
        std::thread sender([&] {
            upload(static_cast<unsigned short>(Utilities::getWWWPort()), "/" + Utilities::getWWWAccessCode() + "/");
            done = true;
        });
        while (!done) {
            fnd::RunLoop::main().runUntilIdle();
            peak = std::max(peak, residentMB());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sender.join();
        fnd::RunLoop::main().runUntilIdle();
        state.counters["resident_growth_MB"] = peak - before;
        if (fnd::Files::size(fnd::Files::join(Utilities::getWWWRoot(), "bench.bin")) != kFileBytes)
            state.SkipWithError("the upload was not stored whole");
    }
    Utilities::stopHTTPServer();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_UploadToTheWiFiServer)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UploadToAPlainSocket(benchmark::State& state) {
    BenchDocuments documents;
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 4);
    socklen_t size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    const std::string target = fnd::Files::join(fnd::Files::tempDir(), "plain.bin");
    for (auto _ : state) {
        const double before = residentMB();
        std::thread reader([&] {
            const int fd = ::accept(listener, nullptr, nullptr);
            std::FILE* out = std::fopen(target.c_str(), "wb");
            char buffer[32768];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                std::fwrite(buffer, 1, static_cast<std::size_t>(n), out);
            std::fclose(out);
            ::close(fd);
        });
        upload(ntohs(address.sin_port), "/");
        reader.join();
        state.counters["resident_growth_MB"] = residentMB() - before;
    }
    ::close(listener);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_UploadToAPlainSocket)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
