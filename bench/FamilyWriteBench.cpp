// A person's own changes on a device in a Family Sync group: 10,000 expenses added in one caller
// transaction, each paid from an account, beside the same adds on a device outside a group, in the
// same run. In a group each write also queues its change for the relay, with the notes the device
// keeps of its own waiting changes. "x outside a group" is the group's processor time over that of
// the same adds outside one (BareRatio.h); "notes per change" counts the device's notes of each.
#include <benchmark/benchmark.h>

#include <string>

#include "BareRatio.h"
#include "BenchDocuments.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/SyncOutbox.h"
#include "Classes/ledger/sync/WriteBatch.h"
#include "Platform/foundation/Format.h"

namespace {

constexpr int kExpenses = 10000;

int count(const char* sql) { return std::stoi(Utilities::getSingleValueFromSql(sql, "bench")); }

// One fresh ledger per process: an account to pay from and the seed's first subcategory.
struct Device {
    BenchDocuments documents;
    int account = 0, catKey = 0, subCatKey = 0;
    std::string currency;

    Device() {
        currency = BVAppSettings::getNativeCurrency();
        account = AccountSync::addAccount("Bank", "Bank", "", currency, 1000, "2026-01-01", true);
        subCatKey = count("SELECT min(key) FROM SubCategory;");
        catKey = count(fnd::format("SELECT catKey FROM SubCategory WHERE key = %d;", subCatKey).c_str());
    }

    void addExpenses() const {
        WriteBatch batch;
        for (int i = 1; i <= kExpenses; ++i) {
            const double amount = 1 + (i % 997) / 4.0;
            ExpenseSync::addUpdateExpense(
                nullptr, nullptr, false, fnd::format("2026-%02d-%02d", 1 + i % 12, 1 + i % 28), catKey, subCatKey,
                amount, 1, "Expense " + std::to_string(i), account, 0, currency, fnd::format("%.2f", amount), 0, false);
        }
        batch.commit();
    }

    static void startAfresh(bool inAGroup) {
        Utilities::runSql(fnd::format("DELETE FROM Expense; DELETE FROM AccountTrans WHERE transType = 1; UPDATE "
                                      "SyncInfo SET inAGroup = '%@';",
                                      inAGroup ? "Y" : "N"),
                          "bench");
        SyncOutbox::empty();
    }
};

const Device& deviceOnce() {
    static Device device;
    return device;
}

bool allStored(int queued) {
    return count("SELECT count(*) FROM Expense;") == kExpenses &&
           count("SELECT count(*) FROM AccountTrans WHERE transType = 1;") == kExpenses &&
           count("SELECT count(*) FROM SyncUpdate;") == queued;
}

void BM_AddExpensesOutsideAGroup(benchmark::State& state) {
    const Device& device = deviceOnce();
    bench::timeReference(
        state, "outside a group", [] { Device::startAfresh(false); }, [&] { device.addExpenses(); },
        [] { return allStored(0); });
    state.SetItemsProcessed(state.iterations() * kExpenses);
}
BENCHMARK(BM_AddExpensesOutsideAGroup)->Unit(benchmark::kMillisecond);

void BM_AddExpensesInAFamily(benchmark::State& state) {
    const Device& device = deviceOnce();
    bench::timeBesideReference(
        state, "outside a group", [] { Device::startAfresh(true); }, [&] { device.addExpenses(); },
        [] { return allStored(kExpenses); });
    state.counters["notes per change"] = count("SELECT count(*) FROM SyncOwnChange;") / double(kExpenses);
    Device::startAfresh(false);
    state.SetItemsProcessed(state.iterations() * kExpenses);
}
BENCHMARK(BM_AddExpensesInAFamily)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
