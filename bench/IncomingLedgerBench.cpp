// How long a ledger of 100,000 expenses (with 20,000 income and 10,000 transfers) takes to come in,
// beside a plain copy of the same ledger in the same run: the plain copy unscrambles and unpacks the
// backup, copies its brivane.db and reads every row of it; a restore (a restore link or document)
// and the group's initial data (from a relay on loopback) take it in as the app does, checks
// included. Each reports "x plain", its wall time over the median of the plain copies so far, and
// "first x plain", its first run's (a restore's the first of the process: run it alone with
// --benchmark_filter='PlainCopy|Restore' to see the first restore of a process counted whole);
// "peak MiB", the process's peak memory while it ran, and "MiB over plain", that above the plain
// copies' (the initial data's above the plain receipts'); the initial data also "x plain receipt", over a plain
// socket's read of the same state from the same relay, decoded and copied plainly. Run by hand:
//   build/bench/bench_IncomingLedgerBench
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Classes/ledger/core/MangleDemangle.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/ledger/exchange/LedgerRestore.h"
#include "Classes/ledger/exchange/ZipReader.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Files.h"
#include "bench/BenchDocuments.h"
#include "bench/BenchSockets.h"
#include "bench/LedgerGenerator.h"

namespace {

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Backup {
    BenchDocuments documents;
    fnd::Data container;
    Backup() {
        ledger::generate();
        // The generator analyzes the ledger for the queries of other benchmarks; the app never does,
        // so a device's backup holds no statistics.
        Utilities::runSql("DROP TABLE IF EXISTS sqlite_stat1;", "bench");
        // The ledger is a group's, so that it can be received as the group's initial data again and again.
        Utilities::runSql("UPDATE SyncInfo SET inAGroup = 'Y', groupName = 'Family', password = 'secret';", "bench");
        container = BackupContainer::make(BackupContainer::Receipts::Excluded).value_or(fnd::Data{});
    }
};

Backup& backup() {
    static Backup made;
    return made;
}

std::vector<double>& plainRuns() {
    static std::vector<double> runs;
    return runs;
}

// The process's peak memory since the last reset, in MiB (VmHWM); a reset sets it to what the
// process holds now.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

double peakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// The highest peak of the plain copies so far, for the figures beside it.
double& plainPeakMiB() {
    static double peak = 0;
    return peak;
}

// Runs one iteration of `body`, timed by hand, and keeps its time and its peak memory.
template <class Body>
void timeIteration(benchmark::State& state, std::vector<double>& runs, double& peak, Body body) {
    resetPeakMemory();
    const double start = nowSeconds();
    body();
    runs.push_back(nowSeconds() - start);
    peak = std::max(peak, peakMemoryMiB());
    state.SetIterationTime(runs.back());
}

double median(std::vector<double> figures) {
    if (figures.empty()) return 0;
    std::nth_element(figures.begin(), figures.begin() + static_cast<std::ptrdiff_t>(figures.size() / 2), figures.end());
    return figures[figures.size() / 2];
}

// Reads every row of every table of the database at `path`; answers the rows read.
long readEveryRow(const std::string& path) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> handle(raw, sqlite3_close_v2);
    std::vector<std::string> tables;
    {
        sqlite3_stmt* list = nullptr;
        sqlite3_prepare_v2(raw, "SELECT name FROM sqlite_master WHERE type = 'table';", -1, &list, nullptr);
        while (sqlite3_step(list) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
        sqlite3_finalize(list);
    }
    long rows = 0;
    for (const auto& table : tables) {
        sqlite3_stmt* all = nullptr;
        sqlite3_prepare_v2(raw, ("SELECT * FROM \"" + table + "\";").c_str(), -1, &all, nullptr);
        while (sqlite3_step(all) == SQLITE_ROW) ++rows;
        sqlite3_finalize(all);
    }
    return rows;
}

// The plain copy of a container: unscramble, unpack, copy the database beside the ledger, read every
// row. Answers the rows read.
long plainCopyOf(const fnd::Data& container) {
    const std::string folder = fnd::Files::join(fnd::Files::tempDir(), "plain");
    const std::string copy = fnd::Files::documentsPath("plain.db");
    fnd::Files::createDirectory(folder);
    int padding = MangleDemangle::kPKCS7Padding;
    const auto zipped = MangleDemangle::demangle(container, MangleDemangle::backupKey(), padding);
    const std::string archive = fnd::Files::join(folder, "plain.zip");
    fnd::Files::writeAtomically(archive,
                                std::string_view(reinterpret_cast<const char*>(zipped->data()), zipped->size()));
    {
        ZipReader reader(archive);
        reader.extractAll(folder, {});
    }
    fnd::Files::copy(fnd::Files::join(folder, "brivane.db"), copy);
    const long rows = readEveryRow(copy);
    fnd::Files::remove(folder);
    fnd::Files::remove(copy);
    return rows;
}

void BM_PlainCopy(benchmark::State& state) {
    Backup& b = backup();
    long rows = 0;
    for (auto _ : state) timeIteration(state, plainRuns(), plainPeakMiB(), [&] { rows = plainCopyOf(b.container); });
    state.counters["peak MiB"] = plainPeakMiB();
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["container_MB"] = static_cast<double>(b.container.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_PlainCopy)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

// Our figures beside the plain copy's: the median time and the first (the first restore of the
// process, the one a person waits for) over the plain copies' median, and the peak memory above
// `plainPeak`, that of the plain way of the same thing.
void reportBesidePlain(benchmark::State& state, const std::vector<double>& runs, double peak, double plainPeak) {
    if (const double plain = median(plainRuns()); plain > 0 && !runs.empty()) {
        state.counters["x plain"] = median(runs) / plain;
        state.counters["first x plain"] = runs.front() / plain;
    }
    state.counters["peak MiB"] = peak;
    state.counters["MiB over plain"] = peak - plainPeak;
}

void BM_RestoreOfTheBackup(benchmark::State& state) {
    Backup& b = backup();
    std::vector<double> runs;
    double peak = 0;
    for (auto _ : state) {
        LedgerRestore::Result result;
        timeIteration(state, runs, peak,
                      [&] { result = LedgerRestore::restore(b.container, LedgerRestore::ReceiptPhotos::Keep); });
        if (!result.ok()) return state.SkipWithError(result.message.c_str());
    }
    reportBesidePlain(state, runs, peak, plainPeakMiB());
}
BENCHMARK(BM_RestoreOfTheBackup)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

// A relay on loopback that answers a request for the group's state with the backup, and every other
// request (the device list the app asks for after it) briefly.
class StateRelay {
public:
    explicit StateRelay(const fnd::Data& container)
        : reply_(R"({"result": "success", "state": ")" +
                 fnd::Base64::encode(container, fnd::Base64::Alphabet::UrlSafe) + "\"}") {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~StateRelay() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    StateRelay(const StateRelay&) = delete;
    StateRelay& operator=(const StateRelay&) = delete;
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    unsigned short port() const { return port_; }

private:
    void serve() {
        while (!stopping_) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            std::string request;
            char piece[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const auto n = ::recv(fd, piece, sizeof piece, 0);
                if (n <= 0) break;
                request.append(piece, static_cast<std::size_t>(n));
            }
            const bool forTheState = request.substr(0, request.find("\r\n")).find("/state?") != std::string::npos;
            const std::string& reply = forTheState ? reply_ : kBrief;
            sendAll(fd,
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nConnection: "
                    "close\r\nContent-Length: " +
                        std::to_string(reply.size()) + "\r\n\r\n" + reply);
            ::close(fd);
        }
    }

    inline static const std::string kBrief = R"({"result": "success"})";
    std::string reply_;
    int listener_ = -1;
    unsigned short port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

std::vector<double>& plainReceipts() {
    static std::vector<double> runs;
    return runs;
}

double& plainReceiptPeakMiB() {
    static double peak = 0;
    return peak;
}

// The state as a plain socket reads it from the relay: the whole reply, then the text between the
// quotes after "state".
std::string stateByPlainSocket(unsigned short port) {
    const int fd = connectTo(port);
    sendAll(fd, "GET /sync/v1/group/Family/state?plain HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    std::string reply;
    char piece[1 << 16];
    for (ssize_t n; (n = ::recv(fd, piece, sizeof piece, 0)) > 0;) reply.append(piece, static_cast<std::size_t>(n));
    ::close(fd);
    const std::size_t from = reply.find("\"state\": \"") + 10;
    return reply.substr(from, reply.find('"', from) - from);
}

// The bare limit of receiving the group's initial data: the state read by a plain socket from the
// same relay on loopback, decoded, and its plain copy.
void BM_PlainReceipt(benchmark::State& state) {
    Backup& b = backup();
    const StateRelay relay(b.container);
    for (auto _ : state)
        timeIteration(state, plainReceipts(), plainReceiptPeakMiB(), [&] {
            const auto container =
                fnd::Base64::decode(stateByPlainSocket(relay.port()), fnd::Base64::Alphabet::UrlSafe);
            plainCopyOf(container.value_or(fnd::Data{}));
        });
    state.counters["peak MiB"] = plainReceiptPeakMiB();
}
BENCHMARK(BM_PlainReceipt)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_InitialDataOfTheGroup(benchmark::State& state) {
    Backup& b = backup();
    const StateRelay relay(b.container);
    ::setenv("BRIVANE_SYNC_URL", relay.url().c_str(), 1);
    std::vector<double> runs;
    double peak = 0;
    for (auto _ : state) timeIteration(state, runs, peak, [] { SyncServer::receiveState(); });
    ::unsetenv("BRIVANE_SYNC_URL");
    if (Utilities::getSingleValueFromSql("SELECT count(*) FROM Expense;", "bench") == "0")
        return state.SkipWithError("the initial data did not come in");
    // Its memory beside the plain receipt's, which holds the same state as it comes.
    reportBesidePlain(state, runs, peak, plainReceiptPeakMiB());
    if (const double plain = median(plainReceipts()); plain > 0)
        state.counters["x plain receipt"] = median(runs) / plain;
}
BENCHMARK(BM_InitialDataOfTheGroup)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
