// A burst of a person's changes on a device of a Family Sync group: N expenses saved one after
// another as the expense form saves them (each write its own, then an upload asked for), the main
// run loop handling whatever came back between two saves. With the relay up (brivane-sync on
// loopback, served by this process's other threads) beside the same burst with the relay away
// (nothing answers at its address), in the same run, for N = 1,000 and 10,000. With the relay up
// the burst ends once its last change has gone up.
//
// "x relay away N" is the main thread's processor time with the relay up over that of the same
// burst with it away (BareRatio.h): what the uploads cost the device on top of its writes. "wall s"
// is the burst's seconds from the first save to the last change gone up (the relay away: to the
// last save); "behind at the end" the changes still waiting when the last was saved, which stays
// small while the uploads keep pace with the saves.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "BareRatio.h"
#include "BenchDocuments.h"
#include "BenchRelay.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/GroupMembership.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/services/Reachability.h"

namespace {

using Clock = std::chrono::steady_clock;

long long number(const std::string& sql) { return std::stoll(Utilities::getSingleValueFromSql(sql, "bench")); }

// A loopback port that refuses every connection: bound, never listening.
class DeadPort {
public:
    DeadPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), length) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
            std::abort();
        url_ = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    }
    ~DeadPort() { ::close(fd_); }
    DeadPort(const DeadPort&) = delete;
    DeadPort& operator=(const DeadPort&) = delete;
    const std::string& url() const { return url_; }

private:
    int fd_;
    std::string url_;
};

// One device per process, in a group of its own that it created, polling; an account to pay from
// and a subcategory.
struct Device {
    BenchDocuments documents;
    BenchRelay relay;
    DeadPort away;
    int account = 0, catKey = 0, subCatKey = 0;
    std::string currency;

    Device() {
        svc::Reachability::setStatusForTesting(svc::NetworkStatus::ReachableViaWiFiNetwork);
        reach(relay.server->baseUrl());
        ::setenv("BRIVANE_SIGNAL_URL", (relay.server->baseUrl() + "/signal/v1").c_str(), 1);
        if (!GroupMembership::createGroup("Family", "secret", "family@example.org", "Kitchen").success) std::abort();
        fnd::RunLoop::main().advance(1.0);  // the version check, then the first poll
        if (!pump([] { return DbSync::pollTimer() != nullptr; })) std::abort();
        currency = BVAppSettings::getNativeCurrency();
        account = AccountSync::addAccount("Bank", "Bank", "", currency, 1000, "2026-01-01", true);
        subCatKey = static_cast<int>(number("SELECT min(key) FROM SubCategory;"));
        catKey = static_cast<int>(number(fnd::format("SELECT catKey FROM SubCategory WHERE key = %d;", subCatKey)));
        DbSync::fireUpdates();
        if (!pump(everythingSent)) std::abort();
    }

    static void reach(const std::string& url) { ::setenv("BRIVANE_SYNC_URL", url.c_str(), 1); }

    // Runs the main run loop until `done`, at most a few minutes.
    static bool pump(const std::function<bool()>& done) {
        const auto deadline = Clock::now() + std::chrono::minutes(5);
        while (!done()) {
            if (Clock::now() > deadline) return false;
            DbSync::waitForSyncQueue();
            if (fnd::RunLoop::main().runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    static long long waiting() { return number("SELECT count(*) FROM SyncUpdate;"); }
    static bool everythingSent() { return waiting() == 0; }

    // The saves of the burst, each answered before the next as a form's would be.
    void saveExpenses(int n) const {
        for (int i = 1; i <= n; ++i) {
            const double amount = 1 + (i % 997) / 4.0;
            ExpenseSync::addUpdateExpense(
                nullptr, nullptr, false, fnd::format("2026-%02d-%02d", 1 + i % 12, 1 + i % 28), catKey, subCatKey,
                amount, 1, "Burst " + std::to_string(i), account, 0, currency, fnd::format("%.2f", amount), 0, true);
            DbSync::fireUpdates();
            fnd::RunLoop::main().runUntilIdle();
        }
    }

    // A burst begins with no expense and nothing waiting, the relay at its address or away.
    void startAfresh(bool relayUp) const {
        DbSync::waitForSyncQueue();
        fnd::RunLoop::main().runUntilIdle();
        reach(relayUp ? relay.server->baseUrl() : away.url());
        Utilities::runSql("DELETE FROM Expense; DELETE FROM AccountTrans WHERE transType = 1;", "bench");
        DbSync::forgetOwnSync();
    }
};

Device& deviceOnce() {
    static Device device;
    return device;
}

bool allSaved(long long n) { return number("SELECT count(*) FROM Expense WHERE notes LIKE 'Burst %';") == n; }

void BM_BurstWithTheRelayAway(benchmark::State& state) {
    Device& device = deviceOnce();
    const int n = static_cast<int>(state.range(0));
    double wall = 0;
    bench::timeReference(
        state, "relay away " + std::to_string(n), [&] { device.startAfresh(false); },
        [&] {
            const auto start = Clock::now();
            device.saveExpenses(n);
            wall += std::chrono::duration<double>(Clock::now() - start).count();
        },
        [&] { return allSaved(n) && Device::waiting() == n; });
    state.counters["wall s"] = wall / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_BurstWithTheRelayUp(benchmark::State& state) {
    Device& device = deviceOnce();
    const int n = static_cast<int>(state.range(0));
    double wall = 0, behind = 0;
    bench::timeBesideReference(
        state, "relay away " + std::to_string(n), [&] { device.startAfresh(true); },
        [&] {
            const auto start = Clock::now();
            device.saveExpenses(n);
            behind += static_cast<double>(Device::waiting());
            if (!Device::pump(Device::everythingSent)) state.SkipWithError("the changes did not all go up");
            wall += std::chrono::duration<double>(Clock::now() - start).count();
        },
        [&] { return allSaved(n) && Device::everythingSent(); });
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["wall s"] = wall / iterations;
    state.counters["behind at the end"] = behind / iterations;
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_BurstWithTheRelayAway)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurstWithTheRelayUp)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
