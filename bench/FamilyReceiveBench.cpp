// Receiving another device's edits of expenses that this device changed too while it was away, in
// one downloaded batch, beside the same batch received with nothing of this device's waiting, in
// the same iterations (N = 1,000, 4,000 and 10,000). The batch is N "UpdateExpense" of the other
// device's expenses 1..N, or N of its expense 1 (one expense), received
//
//   waiting:        while this device's own edit of each of those expenses waits in the outbox:
//                   every received edit meets one, which comes after it;
//   numbered:       the same, this device's edits already numbered by the relay after them;
//   one expense:    while N edits of that expense by this device wait;
//   marks:          while this device's reconciled mark of each expense's movement waits: every
//                   received edit meets one that it does not make moot, which is taken back and
//                   made again on top of it.
//
// An edit received beside a later one of this device's that sets the same expense whole changes
// nothing that stays: every expense ends with this device's edit, which the relay orders last. A
// mark ends on the received edit. "x empty outbox N" is the batch's processor time over that of the
// same batch received with an empty outbox (whose time per iteration is "empty outbox ms"): what
// receiving costs for the waiting changes it meets.
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "BareRatio.h"
#include "BenchDocuments.h"
#include "Classes/ledger/core/AccountTrans.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncOutbox.h"
#include "Classes/ledger/sync/WriteBatch.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

constexpr int kMostExpenses = 10000;
const std::string kSender = "A1B2C3D4-0000-4000-8000-00000005E4DE";
const std::string kTimeStamp = "2026-12-13 12:00:00";

std::string dateNumber(int i) { return fnd::format("2026-%02d-%02d", 1 + i % 12, 1 + i % 28); }
double amountNumber(int i) { return 1 + (i % 997) / 4.0; }

long long number(const std::string& sql) { return std::stoll(Utilities::getSingleValueFromSql(sql, "bench")); }

// One fresh ledger per process: an account, the seed's first subcategory, and the other device's
// expenses 1..kMostExpenses as they stood before either device edited them.
struct Device {
    BenchDocuments documents;
    int account = 0, catKey = 0, subCatKey = 0, senderKey = 0;
    std::string currency;

    Device() {
        currency = BVAppSettings::getNativeCurrency();
        account = AccountSync::addAccount("Bank", "Bank", "", currency, 1000, "2026-01-01", true);
        subCatKey = static_cast<int>(number("SELECT min(key) FROM SubCategory;"));
        catKey = static_cast<int>(number(fnd::format("SELECT catKey FROM SubCategory WHERE key = %d;", subCatKey)));
        senderKey = DbSync::getDeviceIdKey(kSender);
        Utilities::runSql("PRAGMA synchronous = OFF;", "bench");
    }

    // The expenses as they were, with their movements; nothing of this device's waiting.
    void startAfresh() const {
        SyncOutbox::empty();
        Utilities::runSql(
            "BEGIN TRANSACTION; DELETE FROM Expense; DELETE FROM AccountTrans WHERE transType = 1; UPDATE SyncInfo "
            "SET lastUpdateSeq = 0, inAGroup = 'Y';",
            "bench");
        sqlite3* db = Utilities::theDateBase();
        fnd::SqlStatement expense(
            db,
            "INSERT INTO Expense (key, date, catKey, subCatKey, amount, periods, notes, isDetailEntry, masterKey, "
            "includesReceipt, payFrom, payeeKey, billKey, deviceIdKey, deviceKey, timeStamp, currency, "
            "currencyAmount, recurringKey) VALUES (?1, ?2, ?3, ?4, ?5, 1, 'As it was', 'Y', -1, 'N', ?6, 0, 0, ?7, "
            "?1, ?8, ?9, ?10, 0);");
        fnd::SqlStatement movement(db,
                                   "INSERT INTO AccountTrans(accountKey, timeStamp, transType, transKey, transAmount, "
                                   "transDate) VALUES(?, ?, 1, ?, ?, ?);");
        for (int i = 1; i <= kMostExpenses; ++i) {
            expense.bind(1, i);
            expense.bind(2, dateNumber(i));
            expense.bind(3, catKey);
            expense.bind(4, subCatKey);
            expense.bind(5, amountNumber(i));
            expense.bind(6, account);
            expense.bind(7, senderKey);
            expense.bind(8, kTimeStamp);
            expense.bind(9, currency);
            expense.bind(10, fnd::format("%.2f", amountNumber(i)));
            expense.execute();
            expense.reset();
            movement.bind(1, account);
            movement.bind(2, kTimeStamp);
            movement.bind(3, i);
            movement.bind(4, amountNumber(i));
            movement.bind(5, dateNumber(i));
            movement.execute();
            movement.reset();
        }
        Utilities::runSql("COMMIT TRANSACTION;", "bench");
    }

    // An edit of the other device's expense, as a device sends it.
    fnd::Value edit(int expense, double amount, const std::string& notes) const {
        SyncOperation op("UpdateExpense");
        op.setIdentifier("deviceId", kSender).setInt("expenseDeviceKey", expense);
        op.setFlag("receiptImageNeedsSaving", false).setText("expenseDateString", dateNumber(expense));
        WriteRules::addReference(op, "category", ReplicatedTable::Category, catKey);
        WriteRules::addReference(op, "subcategory", ReplicatedTable::SubCategory, subCatKey);
        op.setReal("amount", amount).setInt("periods", 1).setText("notesString", notes);
        WriteRules::addReference(op, "account", ReplicatedTable::Account, account);
        WriteRules::addReference(op, "payee", ReplicatedTable::Payee, 0);
        op.setText("currency", currency).setText("currencyAmount", fnd::format("%.2f", amount));
        op.setText("timeStamp", kTimeStamp);
        return op.dictionary();
    }

    // The other device's edits, numbered 1..n: one of each expense 1..n, or n of expense 1.
    fnd::ValueList received(int n, bool oneExpense) const {
        fnd::ValueList entries;
        for (int seq = 1; seq <= n; ++seq) {
            const int expense = oneExpense ? 1 : seq;
            fnd::ValueList entry;
            entry.emplace_back(seq);
            entry.emplace_back(*SyncOperation::encode(edit(expense, amountNumber(seq) + 1, "Their edit")));
            entries.emplace_back(std::move(entry));
        }
        return entries;
    }

    // This device's own edits, made on its forms while away: one of each expense 1..n, or n of
    // expense 1. With `numbered`, the relay took them after the other device's n edits.
    void editHere(int n, bool oneExpense, bool numbered) const {
        {
            WriteBatch batch;
            for (int i = 1; i <= n; ++i) {
                const auto expense = ExpenseSync::getExpenseWithDeviceIdKey(senderKey, oneExpense ? 1 : i);
                ExpenseSync::addUpdateExpense(&*expense, nullptr, false, expense->date, catKey, subCatKey,
                                              amountNumber(i) + 2, 1, "Own edit", account, 0, currency,
                                              fnd::format("%.2f", amountNumber(i) + 2), 0, false);
            }
            batch.commit();
        }
        if (!numbered) return;
        std::vector<std::string> uuids;
        fnd::SqlStatement rows(Utilities::theDateBase(), "SELECT uuid FROM SyncUpdate ORDER BY key;");
        while (rows.step()) uuids.push_back(rows.columnText(0));
        long long seq = n;
        for (const std::string& uuid : uuids) SyncOutbox::takeSent(uuid, ++seq);
    }
};

// This device's reconciled mark of each movement of the expenses 1..n, waiting.
void markHere(const Device& d, int n) {
    WriteBatch batch;
    for (int i = 1; i <= n; ++i) AccountSync::reconcileTran(d.account, TransType::Expense, i, true);
    batch.commit();
}

Device& deviceOnce() {
    static Device device;
    return device;
}

// Every expense received ends with `notes`, and the batch was handled to its last number.
bool endsWith(int n, bool oneExpense, const char* notes) {
    const int expenses = oneExpense ? 1 : n;
    return number("SELECT lastUpdateSeq FROM SyncInfo;") >= n &&
           number(fnd::sql("SELECT count(*) FROM Expense WHERE key <= %d AND notes = %@;", expenses, notes)) ==
               expenses;
}

// Times the batch received beside this device's waiting changes that `waiting` makes, and in every
// iteration, outside the timing, the same batch received with an empty outbox: "x empty outbox N"
// is the one's processor time over the other's, taken at the same moments of a machine whose speed
// may swing, and "empty outbox ms" the reference's own figure.
void receiveBeside(benchmark::State& state, bool oneExpense, const std::function<void(int n)>& waiting,
                   const std::function<bool(int n)>& ended) {
    const Device& d = deviceOnce();
    const int n = static_cast<int>(state.range(0));
    const fnd::ValueList batch = d.received(n, oneExpense);
    double met = 0, empty = 0;
    bool stored = true;
    for (auto _ : state) {
        state.PauseTiming();
        d.startAfresh();
        double start = bench::cpuSeconds();
        DbSync::applyDownloadedBatch(batch);
        empty += bench::cpuSeconds() - start;
        stored = stored && endsWith(n, oneExpense, "Their edit");
        d.startAfresh();
        waiting(n);
        state.ResumeTiming();
        start = bench::cpuSeconds();
        DbSync::applyDownloadedBatch(batch);
        met += bench::cpuSeconds() - start;
        state.PauseTiming();
        stored = stored && ended(n);
        state.ResumeTiming();
    }
    if (!stored) state.SkipWithError("not every row was stored");
    if (empty > 0)
        state.counters[fnd::format("x empty outbox%@ %d", oneExpense ? " one expense" : "", n)] = met / empty;
    state.counters["empty outbox ms"] = empty * 1000 / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ReceiveEditsMeetingAsManyWaiting(benchmark::State& state) {
    receiveBeside(
        state, false, [](int n) { deviceOnce().editHere(n, false, false); },
        [](int n) { return endsWith(n, false, "Own edit"); });
}
BENCHMARK(BM_ReceiveEditsMeetingAsManyWaiting)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReceiveEditsMeetingAsManyNumbered(benchmark::State& state) {
    receiveBeside(
        state, false, [](int n) { deviceOnce().editHere(n, false, true); },
        [](int n) { return endsWith(n, false, "Own edit"); });
}
BENCHMARK(BM_ReceiveEditsMeetingAsManyNumbered)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReceiveEditsMeetingAsManyMarks(benchmark::State& state) {
    receiveBeside(
        state, false, [](int n) { markHere(deviceOnce(), n); },
        [](int n) {
            return endsWith(n, false, "Their edit") &&
                   number(fnd::format("SELECT count(*) FROM AccountTrans WHERE transType = 1 AND transKey <= %d AND "
                                      "checked = 'Y';",
                                      n)) == n;
        });
}
BENCHMARK(BM_ReceiveEditsMeetingAsManyMarks)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReceiveEditsOfOneExpenseMeetingAsManyWaiting(benchmark::State& state) {
    receiveBeside(
        state, true, [](int n) { deviceOnce().editHere(n, true, false); },
        [](int n) { return endsWith(n, true, "Own edit"); });
}
BENCHMARK(BM_ReceiveEditsOfOneExpenseMeetingAsManyWaiting)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
