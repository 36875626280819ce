// Applying a downloaded batch of 10,000 "AddPayee" operations from another device, beside the bare
// limit: the same 10,000 payees inserted through one prepared statement in one transaction, on a
// plain connection to a copy of the ledger (BareLedger.h). The
// difference is what the apply path costs: decoding and checking each payload, the origin pairs,
// the quoting, and a savepoint per write inside the batch's one transaction. "x bare" is the
// apply's processor time over the bare one's of the same iterations.
#include <benchmark/benchmark.h>

#include <string>

#include "BareLedger.h"
#include "BareRatio.h"
#include "BenchDocuments.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

constexpr int kOperations = 10000;
const std::string kSender = "A1B2C3D4-0000-4000-8000-00000005E4DE";

struct Payee {
    std::string name, accountNumber, phoneNumber, webURL, notes;
};

Payee payeeNumber(int i) {
    const std::string n = std::to_string(i);
    return {"Payee " + n + "'s shop", "AC-" + n, "555-" + n, "https://example.org/" + n, "Notes of payee " + n};
}

// One fresh ledger per process, and the download reply of the operations.
struct Device {
    BenchDocuments documents;
    fnd::ValueList batch;  // [sequence number, payload] for each operation

    Device() {
        for (int i = 1; i <= kOperations; ++i) {
            const Payee p = payeeNumber(i);
            SyncOperation op("AddPayee", kSender, i);
            op.setText("payeeName", p.name).setText("accountNumber", p.accountNumber);
            op.setText("phoneNumber", p.phoneNumber).setText("webURL", p.webURL).setText("notesString", p.notes);
            fnd::ValueList entry;
            entry.emplace_back(i);
            entry.emplace_back(*SyncOperation::encode(op.dictionary()));
            batch.emplace_back(std::move(entry));
        }
    }

    static void forgetPayees() {
        Utilities::runSql("DELETE FROM Payee; UPDATE SyncInfo SET lastUpdateSeq = 0;", "bench");
    }
};

Device& deviceOnce() {
    static Device device;
    return device;
}

bool allStored() {
    return Utilities::getSingleValueFromSql("SELECT count(*) FROM Payee;", "") == std::to_string(kOperations);
}

// The bare limit: the same rows, bound into one prepared INSERT, in one transaction.
void insertTheSamePayees() {
    const bench::BareLedger& bare = bench::bareLedger();
    const int deviceIdKey = DbSync::getDeviceIdKey(kSender);
    bare.run("BEGIN TRANSACTION;");
    fnd::SqlStatement insert(bare.handle(),
                             "INSERT INTO Payee(name, accountNum, phoneNum, webURL, deviceIdKey, deviceKey, notes) "
                             "VALUES(?, ?, ?, ?, ?, ?, ?);");
    for (int i = 1; i <= kOperations; ++i) {
        const Payee p = payeeNumber(i);
        insert.bind(1, p.name);
        insert.bind(2, p.accountNumber);
        insert.bind(3, p.phoneNumber);
        insert.bind(4, p.webURL);
        insert.bind(5, deviceIdKey);
        insert.bind(6, i);
        insert.bind(7, p.notes);
        insert.execute();
        insert.reset();
    }
    bare.run("COMMIT TRANSACTION;");
}

void forgetBarePayees() { bench::bareLedger().run("DELETE FROM Payee;"); }

bool allBarePayeesStored() { return bench::bareLedger().number("SELECT count(*) FROM Payee;") == kOperations; }

void BM_BareInsertOfTheSamePayees(benchmark::State& state) {
    deviceOnce();
    bench::timeBesideBare(state, bench::Kind::Bare, "payees", &forgetBarePayees, &insertTheSamePayees,
                          allBarePayeesStored);
    state.SetItemsProcessed(state.iterations() * kOperations);
}
BENCHMARK(BM_BareInsertOfTheSamePayees)->Unit(benchmark::kMillisecond);

// The bare insert runs again beside every apply, outside the timing, and "x bare" is the apply's
// processor time over the bare one's of the same iterations: on a shared machine whose speed
// swings, the two are compared at the same moment.
void BM_ApplyReceivedPayeeBatch(benchmark::State& state) {
    const Device& device = deviceOnce();
    double applied = 0, bare = 0;
    bool stored = true;
    for (auto _ : state) {
        state.PauseTiming();
        Device::forgetPayees();
        state.ResumeTiming();
        double start = bench::cpuSeconds();
        DbSync::applyDownloadedBatch(device.batch);
        applied += bench::cpuSeconds() - start;
        state.PauseTiming();
        stored = stored && allStored();
        forgetBarePayees();
        start = bench::cpuSeconds();
        insertTheSamePayees();
        bare += bench::cpuSeconds() - start;
        state.ResumeTiming();
    }
    if (!stored) state.SkipWithError("not every row was stored");
    if (bare > 0) state.counters["x bare"] = applied / bare;
    state.SetItemsProcessed(state.iterations() * kOperations);
}
BENCHMARK(BM_ApplyReceivedPayeeBatch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
