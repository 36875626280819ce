// What a ledger of 100,000 expenses (with 20,000 income and 10,000 transfers) costs to come in, in
// processor time (every thread of the process), beside the plain way of the same in the same run. A
// restore (a restore link or document) and the group's initial data (from a relay on loopback) take
// it in as the app does, checks included. The restores are of four backups: the device's own, which
// is taken as its file, beside a plain copy (unscramble and unpack the backup, copy its brivane.db,
// read every row of it); and three carried row by row into a ledger the app makes, beside a plain
// copy row by row (unscramble, unpack, make a new database of the file's own statements and carry
// the rows into it by plain SQL): the own backup with planner statistics (sqlite_stat1, which the
// app never makes), and one whose statement of a table is worded otherwise (as another tool or an
// earlier version words it), with and without them. Each reports "x plain", its median processor
// time over that of its plain way, "first x plain", its first run's (a restore's the first of the
// process: run it alone with --benchmark_filter='Plain.*Copy|Restore' to see the first restore of a
// process counted whole), and "wall x plain", the same of the wall time; a restore that carries the
// rows also "x plain copy", over the plain copy of the file. "peak MiB" is the process's peak memory
// while it ran, and "MiB over plain" that above its plain way's (the initial data's above the plain
// receipts'); the initial data also reports "x plain receipt", over a plain socket's read of the
// same state from the same relay, decoded and copied plainly. Run by hand:
//   build/bench/bench_IncomingLedgerBench
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Classes/ledger/core/MangleDemangle.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/db.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/ledger/exchange/LedgerRestore.h"
#include "Classes/ledger/exchange/ZipReader.h"
#include "Classes/ledger/exchange/ZipWriter.h"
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

// The processor time of every thread of the process so far.
double processorSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void execOn(sqlite3* handle, const std::string& sql) {
    if (sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error("bench: " + sql + ": " + sqlite3_errmsg(handle));
}

// The database file at `from`, changed by `sql` on a copy, packed as the app packs a backup.
fnd::Data containerOf(const std::string& from, const std::string& sql) {
    const std::string folder = fnd::Files::join(fnd::Files::tempDir(), "crafted");
    fnd::Files::createDirectory(folder);
    const std::string database = fnd::Files::join(folder, "brivane.db");
    fnd::Files::copy(from, database);
    {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> handle(raw, sqlite3_close);
        execOn(raw, sql);
    }
    const std::string archive = fnd::Files::join(folder, "archive.zip");
    const std::string container = fnd::Files::join(folder, "container");
    {
        ZipWriter zip(archive);
        zip.addFile("version.plist", fnd::Files::documentsPath("version.plist"));
        zip.addFile("brivane.db", database);
        zip.close();
    }
    MangleDemangle::mangleFile(archive, container, MangleDemangle::backupKey());
    const auto text = fnd::Files::read(container);
    fnd::Files::remove(folder);
    return text ? fnd::Data(text->begin(), text->end()) : fnd::Data{};
}

// A statement worded otherwise than the app words it, the same table.
constexpr const char* kWordedOtherwise =
    "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'CREATE TABLE', 'create table') "
    "WHERE name = 'Payee'; PRAGMA writable_schema = OFF;";
constexpr const char* kWithoutStatistics = "DROP TABLE IF EXISTS sqlite_stat1;";

struct Backups {
    BenchDocuments documents;
    fnd::Data own, ownWithStatistics, wordedOtherwise, wordedOtherwiseWithStatistics;
    Backups() {
        ledger::generate();  // analyzed, as the other benchmarks query it
        // The ledger is a group's, so that it can be received as the group's initial data again and again.
        Utilities::runSql("UPDATE SyncInfo SET inAGroup = 'Y', groupName = 'Family', password = 'secret';", "bench");
        const std::string snapshot = fnd::Files::join(fnd::Files::tempDir(), "snapshot.db");
        db::snapshotTo(snapshot);
        own = containerOf(snapshot, kWithoutStatistics);
        ownWithStatistics = containerOf(snapshot, "SELECT 1;");
        wordedOtherwise = containerOf(snapshot, std::string(kWordedOtherwise) + kWithoutStatistics);
        wordedOtherwiseWithStatistics = containerOf(snapshot, kWordedOtherwise);
        fnd::Files::remove(snapshot);
        // The ledger as a device holds it at rest: what the generator wrote is in the file, not
        // waiting in its log for the first restore to write it.
        Utilities::runSql("PRAGMA wal_checkpoint(TRUNCATE);", "bench");
    }
};

Backups& backups() {
    static Backups made;
    return made;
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

// The processor and wall times of a benchmark's runs, and its highest peak memory.
struct Runs {
    std::vector<double> processor, wall;
    double peak = 0;
};

Runs& plainRuns() {
    static Runs runs;
    return runs;
}

// Runs one iteration of `body`, timed by hand, and keeps its times and its peak memory; the
// benchmark's time is its processor time.
template <class Body>
void timeIteration(benchmark::State& state, Runs& runs, Body body) {
    resetPeakMemory();
    const double start = nowSeconds(), startProcessor = processorSeconds();
    body();
    runs.processor.push_back(processorSeconds() - startProcessor);
    runs.wall.push_back(nowSeconds() - start);
    runs.peak = std::max(runs.peak, peakMemoryMiB());
    state.SetIterationTime(runs.processor.back());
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

// Unscrambles and unpacks a container into `folder` plainly; answers the path of its brivane.db.
std::string plainlyUnpacked(const fnd::Data& container, const std::string& folder) {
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
    return fnd::Files::join(folder, "brivane.db");
}

// The plain copy of a container: unscramble, unpack, copy the database beside the ledger, read every
// row. Answers the rows read.
long plainCopyOf(const fnd::Data& container) {
    const std::string folder = fnd::Files::join(fnd::Files::tempDir(), "plain");
    const std::string copy = fnd::Files::documentsPath("plain.db");
    fnd::Files::copy(plainlyUnpacked(container, folder), copy);
    const long rows = readEveryRow(copy);
    fnd::Files::remove(folder);
    fnd::Files::remove(copy);
    return rows;
}

// The plain copy of a container row by row: unscramble, unpack, and make beside the ledger a new
// database of the file's own statements, its tables first, then their rows carried by plain SQL,
// then its indexes (the fast way round), in one transaction without a journal. Answers the rows
// carried.
long plainRowCopyOf(const fnd::Data& container) {
    const std::string folder = fnd::Files::join(fnd::Files::tempDir(), "plain");
    const std::string copy = fnd::Files::documentsPath("plain.db");
    const std::string incoming = plainlyUnpacked(container, folder);
    long rows = 0;
    {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(copy.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> handle(raw, sqlite3_close_v2);
        execOn(raw, "PRAGMA synchronous = OFF; PRAGMA journal_mode = OFF; PRAGMA cache_size = -65536;");
        execOn(raw, "ATTACH DATABASE '" + incoming + "' AS incoming; BEGIN;");
        std::vector<std::array<std::string, 3>> objects;  // type, name, statement
        {
            sqlite3_stmt* list = nullptr;
            sqlite3_prepare_v2(raw,
                               "SELECT type, name, sql FROM incoming.sqlite_master WHERE sql NOT NULL AND name NOT "
                               "LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY type = 'index';",
                               -1, &list, nullptr);
            while (sqlite3_step(list) == SQLITE_ROW)
                objects.push_back({reinterpret_cast<const char*>(sqlite3_column_text(list, 0)),
                                   reinterpret_cast<const char*>(sqlite3_column_text(list, 1)),
                                   reinterpret_cast<const char*>(sqlite3_column_text(list, 2))});
            sqlite3_finalize(list);
        }
        for (const auto& [type, name, sql] : objects) {
            execOn(raw, sql + ";");
            if (type != "table") continue;
            execOn(raw, "INSERT INTO main.\"" + name + "\" SELECT * FROM incoming.\"" + name + "\";");
            rows += sqlite3_changes(raw);
        }
        execOn(raw, "COMMIT; DETACH DATABASE incoming;");
    }
    fnd::Files::remove(folder);
    fnd::Files::remove(copy);
    return rows;
}

void BM_PlainCopy(benchmark::State& state) {
    Backups& b = backups();
    long rows = 0;
    for (auto _ : state) timeIteration(state, plainRuns(), [&] { rows = plainCopyOf(b.own); });
    state.counters["peak MiB"] = plainRuns().peak;
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["container_MB"] = static_cast<double>(b.own.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_PlainCopy)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

Runs& plainRowRuns() {
    static Runs runs;
    return runs;
}

// The bare limit of a restore that carries the rows.
void BM_PlainRowCopy(benchmark::State& state) {
    long rows = 0;
    for (auto _ : state)
        timeIteration(state, plainRowRuns(), [&] { rows = plainRowCopyOf(backups().wordedOtherwise); });
    state.counters["peak MiB"] = plainRowRuns().peak;
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_PlainRowCopy)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

// Our figures beside `plain`, the plain way of the same thing: the median processor time and the
// first (the first restore of the process, the one a person waits for) over the plain way's median,
// the wall time alike, and the peak memory above the plain way's.
void reportBeside(benchmark::State& state, const Runs& runs, const Runs& plain) {
    if (const double cpu = median(plain.processor); cpu > 0 && !runs.processor.empty()) {
        state.counters["x plain"] = median(runs.processor) / cpu;
        state.counters["first x plain"] = runs.processor.front() / cpu;
        state.counters["wall x plain"] = median(runs.wall) / median(plain.wall);
    }
    state.counters["peak MiB"] = runs.peak;
    state.counters["MiB over plain"] = runs.peak - plain.peak;
}

// A restore of `container`, beside `plain`, the plain way of the path it takes in; a restore that
// carries the rows also beside the plain copy of the file.
void restoreOf(benchmark::State& state, const fnd::Data& container, const Runs& plain) {
    Runs runs;
    for (auto _ : state) {
        LedgerRestore::Result result;
        timeIteration(state, runs,
                      [&] { result = LedgerRestore::restore(container, LedgerRestore::ReceiptPhotos::Keep); });
        if (!result.ok()) return state.SkipWithError(result.message.c_str());
    }
    reportBeside(state, runs, plain);
    if (&plain != &plainRuns() && median(plainRuns().processor) > 0)
        state.counters["x plain copy"] = median(runs.processor) / median(plainRuns().processor);
}

// Taken as its file.
void BM_RestoreOfTheOwnBackup(benchmark::State& state) { restoreOf(state, backups().own, plainRuns()); }
BENCHMARK(BM_RestoreOfTheOwnBackup)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

// The others are carried row by row: the app makes no planner statistics.
void BM_RestoreOfTheOwnBackupWithStatistics(benchmark::State& state) {
    restoreOf(state, backups().ownWithStatistics, plainRowRuns());
}
BENCHMARK(BM_RestoreOfTheOwnBackupWithStatistics)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_RestoreOfABackupWordedOtherwise(benchmark::State& state) {
    restoreOf(state, backups().wordedOtherwise, plainRowRuns());
}
BENCHMARK(BM_RestoreOfABackupWordedOtherwise)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_RestoreOfABackupWordedOtherwiseWithStatistics(benchmark::State& state) {
    restoreOf(state, backups().wordedOtherwiseWithStatistics, plainRowRuns());
}
BENCHMARK(BM_RestoreOfABackupWordedOtherwiseWithStatistics)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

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

Runs& plainReceipts() {
    static Runs runs;
    return runs;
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
    const StateRelay relay(backups().own);
    for (auto _ : state)
        timeIteration(state, plainReceipts(), [&] {
            const auto container =
                fnd::Base64::decode(stateByPlainSocket(relay.port()), fnd::Base64::Alphabet::UrlSafe);
            plainCopyOf(container.value_or(fnd::Data{}));
        });
    state.counters["peak MiB"] = plainReceipts().peak;
}
BENCHMARK(BM_PlainReceipt)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_InitialDataOfTheGroup(benchmark::State& state) {
    const StateRelay relay(backups().own);
    ::setenv("BRIVANE_SYNC_URL", relay.url().c_str(), 1);
    Runs runs;
    for (auto _ : state) timeIteration(state, runs, [] { SyncServer::receiveState(); });
    ::unsetenv("BRIVANE_SYNC_URL");
    if (Utilities::getSingleValueFromSql("SELECT count(*) FROM Expense;", "bench") == "0")
        return state.SkipWithError("the initial data did not come in");
    // Its memory beside the plain receipt's, which holds the same state as it comes.
    reportBeside(state, runs, plainRuns());
    state.counters["MiB over plain"] = runs.peak - plainReceipts().peak;
    if (const double plain = median(plainReceipts().processor); plain > 0)
        state.counters["x plain receipt"] = median(runs.processor) / plain;
}
BENCHMARK(BM_InitialDataOfTheGroup)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
