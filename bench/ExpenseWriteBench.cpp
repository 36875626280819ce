// 10,000 expenses written through ExpenseSync, beside the bare limit of the same rows.
//
//   local:    10,000 expenses added with needTrans NO inside one caller transaction (a WriteBatch,
//             as the daily generation holds it), each paid from an account;
//   received: a downloaded batch of 10,000 "AddExpense" operations from another device applied;
//   bare:     the same Expense rows and their account movements (AccountTrans type 1) inserted
//             through two prepared statements in one transaction, on a plain connection to a copy
//             of the ledger (BareLedger.h), which has none of what the app adds to its own.
//
// The difference is what a write costs besides its rows: checking the values, the origin keys, the
// account's currency, the subcategory's in-use flag, the budget-history look-up, a savepoint per
// write and, on receipt, decoding each payload and mapping its references. "x bare" is each
// write's processor time over the bare one's of this run (BareRatio.h).
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <string>

#include "BareLedger.h"
#include "BareRatio.h"
#include "BenchDocuments.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/WriteBatch.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

constexpr int kExpenses = 10000;
const std::string kSender = "A1B2C3D4-0000-4000-8000-00000005E4DE";
const std::string kTimeStamp = "2026-12-13 12:00:00";

struct ExpenseValues {
    std::string date, notes, currencyAmount;
    double amount;
};

// Dates over the year before the clock's day, amounts and notes that differ from row to row.
ExpenseValues expenseNumber(int i) {
    const std::string n = std::to_string(i);
    const double amount = 1 + (i % 997) / 4.0;
    return {fnd::format("2026-%02d-%02d", 1 + i % 12, 1 + i % 28), "Expense " + n + "'s notes",
            fnd::format("%.2f", amount), amount};
}

// One fresh ledger per process: an account to pay from, the seed's first subcategory, and the
// download reply of the received operations.
struct Device {
    BenchDocuments documents;
    int account = 0, catKey = 0, subCatKey = 0;
    std::string currency;
    fnd::ValueList batch;  // [sequence number, payload] for each operation

    Device() {
        currency = BVAppSettings::getNativeCurrency();
        account = AccountSync::addAccount("Bank", "Bank", "", currency, 1000, "2026-01-01", true);
        subCatKey = std::stoi(Utilities::getSingleValueFromSql("SELECT min(key) FROM SubCategory;", "bench"));
        catKey = std::stoi(Utilities::getSingleValueFromSql(
            fnd::format("SELECT catKey FROM SubCategory WHERE key = %d;", subCatKey), "bench"));
        for (int i = 1; i <= kExpenses; ++i) batch.emplace_back(received(i));
    }

    // The operation the other device sends for its expense i, paid from an account this device
    // knows by its origin pair (a seed category and subcategory travel with their own keys).
    fnd::Value received(int i) const {
        const ExpenseValues e = expenseNumber(i);
        SyncOperation op("AddExpense");
        op.setIdentifier("deviceId", kSender).setValue("expenseDeviceKeys", fnd::ValueList{fnd::Value(i)});
        op.setIdentifier("billDeviceId", "").setInt("billDeviceKey", 0);
        op.setFlag("receiptImageNeedsSaving", false).setText("expenseDateString", e.date);
        op.setIdentifier("categoryDeviceId", "").setInt("categoryDeviceKey", catKey);
        op.setIdentifier("subcategoryDeviceId", "").setInt("subcategoryDeviceKey", subCatKey);
        op.setReal("amount", e.amount).setInt("periods", 1).setText("notesString", e.notes);
        op.setIdentifier("accountDeviceId", "").setInt("accountDeviceKey", account);
        op.setIdentifier("payeeDeviceId", "").setInt("payeeDeviceKey", 0);
        op.setText("currency", currency).setText("currencyAmount", e.currencyAmount).setInt("recurringKey", 0);
        op.setText("timeStamp", kTimeStamp);
        fnd::ValueList entry;
        entry.emplace_back(i);
        entry.emplace_back(*SyncOperation::encode(op.dictionary()));
        return fnd::Value(std::move(entry));
    }

    static void forgetExpenses() {
        Utilities::runSql(
            "DELETE FROM Expense; DELETE FROM AccountTrans WHERE transType = 1; UPDATE SyncInfo SET "
            "lastUpdateSeq = 0;",
            "bench");
    }
    static bool allStored() {
        return Utilities::getSingleValueFromSql("SELECT count(*) FROM Expense;", "") == std::to_string(kExpenses) &&
               Utilities::getSingleValueFromSql("SELECT count(*) FROM AccountTrans WHERE transType = 1;", "") ==
                   std::to_string(kExpenses);
    }
};

Device& deviceOnce() {
    static Device device;
    return device;
}

// The bare limit: the same expense rows and movements, bound into two prepared INSERTs, in one
// transaction, on a plain connection to a copy of the ledger (BareLedger.h).
void BM_BareInsertOfTheSameExpenses(benchmark::State& state) {
    const Device& device = deviceOnce();
    const int deviceIdKey = DbSync::getDeviceIdKey(DbSync::getDeviceID());
    const bench::BareLedger& bare = bench::bareLedger();
    bench::timeBesideBare(
        state, bench::Kind::Bare, "expenses",
        [&] { bare.run("DELETE FROM Expense; DELETE FROM AccountTrans WHERE transType = 1;"); },
        [&] {
            bare.run("BEGIN TRANSACTION;");
            fnd::SqlStatement expense(
                bare.handle(),
                "INSERT INTO Expense (date, catKey, subCatKey, amount, periods, notes, isDetailEntry, masterKey, "
                "includesReceipt, payFrom, payeeKey, billKey, deviceIdKey, deviceKey, timeStamp, currency, "
                "currencyAmount, recurringKey) VALUES (?, ?, ?, ?, 1, ?, 'Y', -1, 'N', ?, 0, 0, ?, ?, ?, ?, ?, 0);");
            fnd::SqlStatement movement(bare.handle(),
                                       "INSERT INTO AccountTrans(accountKey, timeStamp, transType, transKey, "
                                       "transAmount, transDate) VALUES(?, ?, 1, ?, ?, ?);");
            for (int i = 1; i <= kExpenses; ++i) {
                const ExpenseValues e = expenseNumber(i);
                expense.bind(1, e.date);
                expense.bind(2, device.catKey);
                expense.bind(3, device.subCatKey);
                expense.bind(4, e.amount);
                expense.bind(5, e.notes);
                expense.bind(6, device.account);
                expense.bind(7, deviceIdKey);
                expense.bind(8, i);
                expense.bind(9, kTimeStamp);
                expense.bind(10, device.currency);
                expense.bind(11, e.currencyAmount);
                expense.execute();
                expense.reset();
                movement.bind(1, device.account);
                movement.bind(2, kTimeStamp);
                movement.bind(3, static_cast<int>(sqlite3_last_insert_rowid(bare.handle())));
                movement.bind(4, e.amount);
                movement.bind(5, e.date);
                movement.execute();
                movement.reset();
            }
            bare.run("COMMIT TRANSACTION;");
        },
        [&] {
            return bare.number("SELECT count(*) FROM Expense;") == kExpenses &&
                   bare.number("SELECT count(*) FROM AccountTrans WHERE transType = 1;") == kExpenses;
        });
    state.SetItemsProcessed(state.iterations() * kExpenses);
}
BENCHMARK(BM_BareInsertOfTheSameExpenses)->Unit(benchmark::kMillisecond);

void BM_AddExpensesInOneCallerTransaction(benchmark::State& state) {
    const Device& device = deviceOnce();
    bench::timeBesideBare(
        state, bench::Kind::Write, "expenses", &Device::forgetExpenses,
        [&] {
            WriteBatch batch;
            for (int i = 1; i <= kExpenses; ++i) {
                const ExpenseValues e = expenseNumber(i);
                ExpenseSync::addUpdateExpense(nullptr, nullptr, false, e.date, device.catKey, device.subCatKey,
                                              e.amount, 1, e.notes, device.account, 0, device.currency,
                                              e.currencyAmount, 0, false);
            }
            batch.commit();
        },
        &Device::allStored);
    state.SetItemsProcessed(state.iterations() * kExpenses);
}
BENCHMARK(BM_AddExpensesInOneCallerTransaction)->Unit(benchmark::kMillisecond);

void BM_ApplyReceivedExpenseBatch(benchmark::State& state) {
    const Device& device = deviceOnce();
    bench::timeBesideBare(
        state, bench::Kind::Write, "expenses", &Device::forgetExpenses,
        [&] { DbSync::applyDownloadedBatch(device.batch); }, &Device::allStored);
    state.SetItemsProcessed(state.iterations() * kExpenses);
}
BENCHMARK(BM_ApplyReceivedExpenseBatch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
