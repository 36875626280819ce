// Write classes besides the single expense (ExpenseWriteBench) and the received payee
// (SyncBatchBench), each beside the bare limit of the same rows measured in the same run:
//
//   payees:             10,000 added locally in one caller transaction (a WriteBatch);
//   split expenses:     5,000 expenses split over three categories (a master, three parts and the
//                       master's movement each), added locally in one caller transaction and
//                       received as a downloaded batch of "AddSplitExpense";
//   recurring expense:  10,000 added locally in one caller transaction and received as a batch of
//                       "AddRecurringExpense";
//   received transfers: 5,000 "AddTransfer" from another device applied to a ledger that already
//                       holds 20,000 transfers, each with its two account movements;
//   received updates:   10,000 "UpdatePayee" of another device's payees, received with an empty
//                       outbox (the reference) and again with 10,000 of this device's own updates
//                       of the same payees waiting to go up (each received one then gives way);
//   acknowledgements:   10,000 uploads the relay took, each leaving the outbox as its reply comes.
//
// The bare limit inserts the same rows through prepared statements in one transaction, on a plain
// connection to a copy of the ledger (BareLedger.h), without what the app adds to its own. The
// counter "x bare" of each write is its processor time over the bare one's of the same rows
// (BareRatio.h). Receiving beside a waiting outbox is measured beside the same batch received with
// an empty one instead: its counter "x empty outbox" is its processor time over that case's.
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "BareLedger.h"
#include "BareRatio.h"
#include "BenchDocuments.h"
#include "Classes/ledger/core/AccountTrans.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/CategorySplit.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/RecurringExpenseSync.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncOutbox.h"
#include "Classes/ledger/sync/WriteBatch.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

using bench::Kind;

constexpr int kPayees = 10000;
constexpr int kSplits = 5000;
constexpr int kLines = 3;
constexpr int kRecurring = 10000;
constexpr int kHeldTransfers = 20000;
constexpr int kReceivedTransfers = 5000;
const std::string kSender = "A1B2C3D4-0000-4000-8000-00000005E4DE";
const std::string kTimeStamp = "2026-12-13 12:00:00";

std::string dateNumber(int i) { return fnd::format("2026-%02d-%02d", 1 + i % 12, 1 + i % 28); }
std::string amountNumber(int i) { return fnd::format("%.2f", 1 + (i % 997) / 4.0); }

fnd::Value entryOf(int sequence, const SyncOperation& op) {
    fnd::ValueList entry;
    entry.emplace_back(sequence);
    entry.emplace_back(*SyncOperation::encode(op.dictionary()));
    return fnd::Value(std::move(entry));
}

int count(const char* sql) { return std::stoi(Utilities::getSingleValueFromSql(sql, "bench")); }

// One fresh ledger per process: an account to pay from, the seed's first three subcategories.
struct Device {
    BenchDocuments documents;
    int account = 0, savings = 0;
    std::vector<int> catKeys, subCatKeys;
    std::string currency;
    int deviceIdKey = 0;

    Device() {
        currency = BVAppSettings::getNativeCurrency();
        account = AccountSync::addAccount("Bank", "Bank", "", currency, 1000, "2026-01-01", true);
        savings = AccountSync::addAccount("Savings", "Bank", "", currency, 0, "2026-01-01", true);
        for (const auto& key :
             Utilities::getMultiValuesFromSql("SELECT key FROM SubCategory ORDER BY key LIMIT 3;", "")) {
            subCatKeys.push_back(std::stoi(key));
            catKeys.push_back(std::stoi(Utilities::getSingleValueFromSql(
                fnd::format("SELECT catKey FROM SubCategory WHERE key = %@;", key), "bench")));
        }
        deviceIdKey = DbSync::getDeviceIdKey(DbSync::getDeviceID());
    }

    // The rows the writes make; the same on the bare ledger.
    static std::string forgetting() {
        return fnd::format(
            "DELETE FROM Payee; DELETE FROM Expense; DELETE FROM AccountTrans WHERE transType = 1; DELETE FROM "
            "RecurringExpense; DELETE FROM Transfer WHERE key > %d; DELETE FROM AccountTrans WHERE transType IN (3, "
            "4) and transKey > %d; UPDATE SyncInfo SET lastUpdateSeq = 0;",
            kHeldTransfers, kHeldTransfers);
    }
    static void forget() { Utilities::runSql(forgetting(), "bench"); }

    std::vector<CategorySplit> splitLines(int i) const {
        std::vector<CategorySplit> lines;
        for (int l = 0; l < kLines; ++l) {
            CategorySplit line;
            line.catKey = catKeys[static_cast<std::size_t>(l)];
            line.subCatKey = subCatKeys[static_cast<std::size_t>(l)];
            line.nativeAmount = amountNumber(i + l);
            line.currency = currency;
            line.currencyAmount = line.nativeAmount;
            lines.push_back(line);
        }
        return lines;
    }
};

Device& deviceOnce() {
    static Device device;
    return device;
}

void timeIt(benchmark::State& state, const std::string& rows, const std::function<void()>& run,
            const std::function<bool()>& stored, Kind kind) {
    deviceOnce();
    bench::timeBesideBare(state, kind, rows, &Device::forget, run, stored);
}

// A bare limit, on a plain connection to a copy of the ledger (BareLedger.h): `run` and `stored` get
// its connection.
void timeBare(benchmark::State& state, const std::string& rows, const std::function<void(sqlite3*)>& run,
              const std::function<bool(const bench::BareLedger&)>& stored) {
    deviceOnce();
    const bench::BareLedger& bare = bench::bareLedger();
    bench::timeBesideBare(
        state, Kind::Bare, rows, [&] { bare.run(Device::forgetting()); }, [&] { run(bare.handle()); },
        [&] { return stored(bare); });
}

void inOneTransaction(sqlite3* db, const std::function<void()>& writes) {
    sqlite3_exec(db, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
    writes();
    sqlite3_exec(db, "COMMIT TRANSACTION;", nullptr, nullptr, nullptr);
}

// ---- Payees ----

void BM_BarePayees(benchmark::State& state) {
    const Device& d = deviceOnce();
    timeBare(
        state, "payees",
        [&](sqlite3* db) {
            inOneTransaction(db, [&] {
                fnd::SqlStatement insert(db,
                                         "INSERT INTO Payee(name, accountNum, phoneNum, webURL, deviceIdKey, "
                                         "deviceKey, notes) VALUES(?, ?, ?, ?, ?, ?, ?);");
                for (int i = 1; i <= kPayees; ++i) {
                    const std::string n = std::to_string(i);
                    insert.bind(1, "Payee " + n + "'s shop");
                    insert.bind(2, "AC-" + n);
                    insert.bind(3, "555-" + n);
                    insert.bind(4, "https://example.org/" + n);
                    insert.bind(5, d.deviceIdKey);
                    insert.bind(6, i);
                    insert.bind(7, "Notes of payee " + n);
                    insert.execute();
                    insert.reset();
                }
            });
        },
        [](const bench::BareLedger& bare) { return bare.number("SELECT count(*) FROM Payee;") == kPayees; });
}
BENCHMARK(BM_BarePayees)->Unit(benchmark::kMillisecond);

void BM_AddPayeesLocally(benchmark::State& state) {
    timeIt(
        state, "payees",
        [] {
            WriteBatch batch;
            for (int i = 1; i <= kPayees; ++i) {
                const std::string n = std::to_string(i);
                PayeeSync::addPayee("Payee " + n + "'s shop", "AC-" + n, "555-" + n, "https://example.org/" + n,
                                    "Notes of payee " + n);
            }
            batch.commit();
        },
        [] { return count("SELECT count(*) FROM Payee;") == kPayees; }, Kind::Write);
}
BENCHMARK(BM_AddPayeesLocally)->Unit(benchmark::kMillisecond);

// ---- Split expenses ----

long long countIn(sqlite3* db, const char* sql) {
    fnd::SqlStatement read(db, sql);
    return read.step() ? read.columnInt64(0) : -1;
}

bool splitsStoredIn(sqlite3* db) {
    return countIn(db, "SELECT count(*) FROM Expense;") == kSplits * (kLines + 1) &&
           countIn(db, "SELECT count(*) FROM AccountTrans WHERE transType = 1;") == kSplits;
}

bool splitsStored() { return splitsStoredIn(Utilities::theDateBase()); }

void BM_BareSplitExpenses(benchmark::State& state) {
    const Device& d = deviceOnce();
    timeBare(
        state, "splits",
        [&](sqlite3* db) {
            sqlite3_exec(db, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
            fnd::SqlStatement master(
                db,
                "INSERT INTO Expense (date, catKey, subCatKey, amount, periods, notes, isDetailEntry, masterKey, "
                "includesReceipt, payFrom, payeeKey, billKey, deviceIdKey, deviceKey, timeStamp, currency, "
                "currencyAmount, isCategorySplit) VALUES (?, -1, -1, ?, 1, ?, 'N', -1, 'N', ?, 0, 0, ?, ?, ?, ?, ?, "
                "'Y');");
            fnd::SqlStatement part(
                db,
                "INSERT INTO Expense (date, catKey, subCatKey, amount, periods, notes, isDetailEntry, masterKey, "
                "includesReceipt, payFrom, payeeKey, billKey, deviceIdKey, deviceKey, timeStamp, currency, "
                "currencyAmount) VALUES (?, ?, ?, ?, 1, ?, 'Y', ?, 'N', ?, 0, 0, ?, ?, ?, ?, ?);");
            fnd::SqlStatement movement(db,
                                       "INSERT INTO AccountTrans(accountKey, timeStamp, transType, transKey, "
                                       "transAmount, transDate) VALUES(?, ?, 1, ?, ?, ?);");
            int deviceKey = 0;
            for (int i = 1; i <= kSplits; ++i) {
                const auto lines = d.splitLines(i);
                double total = 0;
                for (const auto& line : lines) total += std::stod(line.nativeAmount);
                const std::string date = dateNumber(i), notes = "Split " + std::to_string(i);
                master.bind(1, date);
                master.bind(2, total);
                master.bind(3, notes);
                master.bind(4, d.account);
                master.bind(5, d.deviceIdKey);
                master.bind(6, ++deviceKey);
                master.bind(7, kTimeStamp);
                master.bind(8, d.currency);
                master.bind(9, fnd::format("%.2f", total));
                master.execute();
                master.reset();
                const int masterKey = static_cast<int>(sqlite3_last_insert_rowid(db));
                for (const auto& line : lines) {
                    part.bind(1, date);
                    part.bind(2, line.catKey);
                    part.bind(3, line.subCatKey);
                    part.bind(4, std::stod(line.nativeAmount));
                    part.bind(5, notes);
                    part.bind(6, masterKey);
                    part.bind(7, d.account);
                    part.bind(8, d.deviceIdKey);
                    part.bind(9, ++deviceKey);
                    part.bind(10, kTimeStamp);
                    part.bind(11, line.currency);
                    part.bind(12, line.currencyAmount);
                    part.execute();
                    part.reset();
                }
                movement.bind(1, d.account);
                movement.bind(2, kTimeStamp);
                movement.bind(3, masterKey);
                movement.bind(4, total);
                movement.bind(5, date);
                movement.execute();
                movement.reset();
            }
            sqlite3_exec(db, "COMMIT TRANSACTION;", nullptr, nullptr, nullptr);
        },
        [](const bench::BareLedger& bare) { return splitsStoredIn(bare.handle()); });
}
BENCHMARK(BM_BareSplitExpenses)->Unit(benchmark::kMillisecond);

void BM_AddSplitExpensesLocally(benchmark::State& state) {
    const Device& d = deviceOnce();
    timeIt(
        state, "splits",
        [&] {
            WriteBatch batch;
            for (int i = 1; i <= kSplits; ++i)
                ExpenseSync::addSplitExpense(d.splitLines(i), nullptr, false, dateNumber(i),
                                             "Split " + std::to_string(i), d.account, 0);
            batch.commit();
        },
        splitsStored, Kind::Write);
}
BENCHMARK(BM_AddSplitExpensesLocally)->Unit(benchmark::kMillisecond);

void BM_ApplyReceivedSplitExpenses(benchmark::State& state) {
    const Device& d = deviceOnce();
    static const fnd::ValueList batch = [&] {
        fnd::ValueList entries;
        int deviceKey = 0;
        for (int i = 1; i <= kSplits; ++i) {
            SyncOperation op("AddSplitExpense");
            fnd::ValueList keys, items;
            for (int k = 0; k <= kLines; ++k) keys.emplace_back(++deviceKey);
            for (const auto& line : d.splitLines(i)) items.push_back(line.proxyForJson());
            op.setIdentifier("deviceId", kSender).setValue("expenseDeviceKeys", fnd::Value(std::move(keys)));
            op.setValue("splitItems", fnd::Value(std::move(items)));
            op.setIdentifier("billDeviceId", "").setInt("billDeviceKey", 0);
            op.setFlag("receiptImageNeedsSaving", false).setText("expenseDateString", dateNumber(i));
            op.setText("notesString", "Split " + std::to_string(i));
            op.setIdentifier("accountDeviceId", "").setInt("accountDeviceKey", d.account);
            op.setIdentifier("payeeDeviceId", "").setInt("payeeDeviceKey", 0);
            op.setText("timeStamp", kTimeStamp);
            entries.push_back(entryOf(i, op));
        }
        return entries;
    }();
    timeIt(
        state, "splits", [] { DbSync::applyDownloadedBatch(batch); }, splitsStored, Kind::Write);
}
BENCHMARK(BM_ApplyReceivedSplitExpenses)->Unit(benchmark::kMillisecond);

// ---- Recurring expenses ----

bool recurringStored() { return count("SELECT count(*) FROM RecurringExpense;") == kRecurring; }

void BM_BareRecurringExpenses(benchmark::State& state) {
    const Device& d = deviceOnce();
    timeBare(
        state, "recurring",
        [&](sqlite3* db) {
            sqlite3_exec(db, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
            fnd::SqlStatement insert(
                db,
                "INSERT INTO RecurringExpense (subCatKey, catKey, amount, timesAYear, nextGenDate, endDate, "
                "generateNow, modulus, payFrom, payee, deviceIdKey, deviceKey, currency, currencyAmount, startDate) "
                "VALUES(?, ?, ?, 12, ?, NULL, 'N', 0, ?, 0, ?, ?, ?, ?, ?);");
            for (int i = 1; i <= kRecurring; ++i) {
                const std::string date = dateNumber(i), amount = amountNumber(i);
                insert.bind(1, d.subCatKeys[0]);
                insert.bind(2, d.catKeys[0]);
                insert.bind(3, std::stod(amount));
                insert.bind(4, date);
                insert.bind(5, d.account);
                insert.bind(6, d.deviceIdKey);
                insert.bind(7, i);
                insert.bind(8, d.currency);
                insert.bind(9, amount);
                insert.bind(10, date);
                insert.execute();
                insert.reset();
            }
            sqlite3_exec(db, "COMMIT TRANSACTION;", nullptr, nullptr, nullptr);
        },
        [](const bench::BareLedger& bare) {
            return bare.number("SELECT count(*) FROM RecurringExpense;") == kRecurring;
        });
}
BENCHMARK(BM_BareRecurringExpenses)->Unit(benchmark::kMillisecond);

void BM_AddRecurringExpensesLocally(benchmark::State& state) {
    const Device& d = deviceOnce();
    timeIt(
        state, "recurring",
        [&] {
            WriteBatch batch;
            for (int i = 1; i <= kRecurring; ++i)
                RecurringExpenseSync::addRecurringExpense(d.subCatKeys[0], amountNumber(i), d.currency, amountNumber(i),
                                                          12, dateNumber(i), "", false, d.account, 0);
            batch.commit();
        },
        recurringStored, Kind::Write);
}
BENCHMARK(BM_AddRecurringExpensesLocally)->Unit(benchmark::kMillisecond);

void BM_ApplyReceivedRecurringExpenses(benchmark::State& state) {
    const Device& d = deviceOnce();
    static const fnd::ValueList batch = [&] {
        fnd::ValueList entries;
        for (int i = 1; i <= kRecurring; ++i) {
            SyncOperation op("AddRecurringExpense", kSender, i);
            op.setIdentifier("subcategoryDeviceId", "").setInt("subcategoryDeviceKey", d.subCatKeys[0]);
            op.setText("amount", amountNumber(i)).setText("currency", d.currency);
            op.setText("currencyAmount", amountNumber(i)).setText("nextGenDate", dateNumber(i));
            op.setFlag("generateNow", false).setInt("timesAYear", 12);
            op.setIdentifier("payFromDeviceId", "").setInt("payFromDeviceKey", d.account);
            op.setIdentifier("payeeDeviceId", "").setInt("payeeDeviceKey", 0);
            entries.push_back(entryOf(i, op));
        }
        return entries;
    }();
    timeIt(
        state, "recurring", [] { DbSync::applyDownloadedBatch(batch); }, recurringStored, Kind::Write);
}
BENCHMARK(BM_ApplyReceivedRecurringExpenses)->Unit(benchmark::kMillisecond);

// ---- Received transfers into a ledger that holds many ----

// Transfers 1..n of a device from the account to the savings, each with its two movements,
// through prepared statements, inside the caller's transaction.
void insertTransfers(sqlite3* db, const Device& d, int n, int deviceIdKey) {
    fnd::SqlStatement transfer(db,
                               "INSERT INTO Transfer (deviceKey, transferDate, fromAccount, toAccount, amount, notes, "
                               "deviceIdKey, billKey, currency, currencyAmount, recurringKey) VALUES "
                               "(?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 0);");
    fnd::SqlStatement movement(db,
                               "INSERT INTO AccountTrans(accountKey, timeStamp, transType, transKey, transAmount, "
                               "transDate) VALUES(?, ?, ?, ?, ?, ?);");
    for (int i = 1; i <= n; ++i) {
        const std::string date = dateNumber(i), amount = amountNumber(i);
        transfer.bind(1, i);
        transfer.bind(2, date);
        transfer.bind(3, d.account);
        transfer.bind(4, d.savings);
        transfer.bind(5, std::stod(amount));
        transfer.bind(6, "Transfer " + std::to_string(i));
        transfer.bind(7, deviceIdKey);
        transfer.bind(8, d.currency);
        transfer.bind(9, amount);
        transfer.execute();
        transfer.reset();
        const int key = static_cast<int>(sqlite3_last_insert_rowid(db));
        for (const TransType type : {TransType::TransferOut, TransType::TransferIn}) {
            movement.bind(1, type == TransType::TransferOut ? d.account : d.savings);
            movement.bind(2, kTimeStamp);
            movement.bind(3, static_cast<int>(type));
            movement.bind(4, key);
            movement.bind(5, std::stod(amount));
            movement.bind(6, date);
            movement.execute();
            movement.reset();
        }
    }
}

// The transfers a family's ledger already holds, a third device's: once, before the first run, in
// the ledger and its bare copy.
void holdTransfers(const Device& d) {
    static bool held = false;
    if (held) return;
    held = true;
    const int holder = DbSync::getDeviceIdKey("A1B2C3D4-0000-4000-8000-0000000401DE");
    for (sqlite3* db : {Utilities::theDateBase(), bench::bareLedger().handle()})
        inOneTransaction(db, [&] { insertTransfers(db, d, kHeldTransfers, holder); });
}

bool transfersStoredIn(sqlite3* db) {
    return countIn(db, "SELECT count(*) FROM Transfer;") == kHeldTransfers + kReceivedTransfers &&
           countIn(db, "SELECT count(*) FROM AccountTrans WHERE transType IN (3, 4);") ==
               2 * (kHeldTransfers + kReceivedTransfers);
}

bool transfersStored() { return transfersStoredIn(Utilities::theDateBase()); }

void BM_BareReceivedTransfers(benchmark::State& state) {
    const Device& d = deviceOnce();
    holdTransfers(d);
    const int senderKey = DbSync::getDeviceIdKey(kSender);
    timeBare(
        state, "transfers",
        [&](sqlite3* db) { inOneTransaction(db, [&] { insertTransfers(db, d, kReceivedTransfers, senderKey); }); },
        [](const bench::BareLedger& bare) { return transfersStoredIn(bare.handle()); });
}
BENCHMARK(BM_BareReceivedTransfers)->Unit(benchmark::kMillisecond);

void BM_ApplyReceivedTransfers(benchmark::State& state) {
    const Device& d = deviceOnce();
    holdTransfers(d);
    static const fnd::ValueList batch = [&] {
        fnd::ValueList entries;
        for (int i = 1; i <= kReceivedTransfers; ++i) {
            SyncOperation op("AddTransfer", kSender, i);
            op.setText("transferDate", dateNumber(i));
            op.setIdentifier("fromAccountDeviceId", "").setInt("fromAccountDeviceKey", d.account);
            op.setIdentifier("toAccountDeviceId", "").setInt("toAccountDeviceKey", d.savings);
            op.setText("amount", amountNumber(i)).setText("currency", d.currency);
            op.setText("currencyAmount", amountNumber(i)).setText("notes", "Transfer " + std::to_string(i));
            op.setInt("recurringKey", 0).setIdentifier("billDeviceId", "").setInt("billDeviceKey", 0);
            entries.push_back(entryOf(i, op));
        }
        return entries;
    }();
    timeIt(
        state, "transfers", [] { DbSync::applyDownloadedBatch(batch); }, transfersStored, Kind::Write);
}
BENCHMARK(BM_ApplyReceivedTransfers)->Unit(benchmark::kMillisecond);

// ---- Received updates beside this device's waiting changes ----

constexpr int kUpdated = 10000;

std::string payeeText(const char* what, int i) { return fnd::format("%@ %d", what, i); }

// The other device's payees 1..kUpdated, stored afresh through one prepared statement.
void storeOtherDevicesPayees() {
    const int senderKey = DbSync::getDeviceIdKey(kSender);
    Utilities::runSql("BEGIN TRANSACTION; DELETE FROM Payee;", "bench");
    fnd::SqlStatement insert(Utilities::theDateBase(),
                             "INSERT INTO Payee(name, accountNum, phoneNum, webURL, deviceIdKey, deviceKey, notes) "
                             "VALUES(?, 'AC', '555', 'https://example.org', ?, ?, '');");
    for (int i = 1; i <= kUpdated; ++i) {
        insert.bind(1, payeeText("Payee", i));
        insert.bind(2, senderKey);
        insert.bind(3, i);
        insert.execute();
        insert.reset();
    }
    Utilities::runSql("COMMIT TRANSACTION; UPDATE SyncInfo SET lastUpdateSeq = 0;", "bench");
}

// An update of the other device's payee i, as a device writes it, renaming it to `name`.
SyncOperation payeeUpdate(int i, const std::string& name) {
    SyncOperation op("UpdatePayee", kSender, i);
    op.setText("payeeName", name).setText("accountNumber", "AC").setText("phoneNumber", "555");
    op.setText("webURL", "https://example.org").setText("notesString", "");
    return op;
}

const fnd::ValueList& receivedPayeeUpdates() {
    static const fnd::ValueList batch = [] {
        fnd::ValueList entries;
        for (int i = 1; i <= kUpdated; ++i) entries.push_back(entryOf(i, payeeUpdate(i, payeeText("Shop", i))));
        return entries;
    }();
    return batch;
}

int outboxRows() { return count("SELECT count(*) FROM SyncUpdate;"); }

// This device's own update of every one of those payees, waiting in the outbox.
void queueOwnPayeeUpdates() {
    SyncOutbox::empty();
    WriteBatch batch;
    for (int i = 1; i <= kUpdated; ++i) SyncOutbox::queue(payeeUpdate(i, payeeText("Own shop", i)).dictionary(), "Any");
    batch.commit();
}

bool receivedUpdatesHandled() { return count("SELECT lastUpdateSeq FROM SyncInfo;") == kUpdated; }

void BM_ReceivePayeeUpdatesWithAnEmptyOutbox(benchmark::State& state) {
    deviceOnce();
    receivedPayeeUpdates();
    bench::timeReference(
        state, "empty outbox",
        [] {
            storeOtherDevicesPayees();
            SyncOutbox::empty();
        },
        [] { DbSync::applyDownloadedBatch(receivedPayeeUpdates()); },
        [] {
            return receivedUpdatesHandled() &&
                   count("SELECT count(*) FROM Payee WHERE name LIKE 'Shop %';") == kUpdated;
        });
    state.SetItemsProcessed(state.iterations() * kUpdated);
}
BENCHMARK(BM_ReceivePayeeUpdatesWithAnEmptyOutbox)->Unit(benchmark::kMillisecond);

// Every received update is set whole again by this device's own, still waiting, which comes after
// it: each is passed over and kept with the change that sets it again, should that change be taken
// back before it settles. They meet, and share the bound of the changes that meet.
void BM_ReceivePayeeUpdatesSetAgainByTenThousandWaiting(benchmark::State& state) {
    deviceOnce();
    receivedPayeeUpdates();
    bench::timeBesideReference(
        state, "empty outbox",
        [] {
            storeOtherDevicesPayees();
            if (outboxRows() != kUpdated) queueOwnPayeeUpdates();
        },
        [] { DbSync::applyDownloadedBatch(receivedPayeeUpdates()); },
        [] {
            return receivedUpdatesHandled() && outboxRows() == kUpdated &&
                   count("SELECT count(*) FROM Payee WHERE name LIKE 'Payee %';") == kUpdated;
        });
    if (const auto ratio = state.counters.find("x empty outbox"); ratio != state.counters.end()) {
        state.counters[fnd::format("x empty outbox set again %d", kUpdated)] = ratio->second;
        state.counters.erase(ratio);
    }
    state.SetItemsProcessed(state.iterations() * kUpdated);
}
BENCHMARK(BM_ReceivePayeeUpdatesSetAgainByTenThousandWaiting)->Unit(benchmark::kMillisecond);

// ---- Acknowledged uploads ----

// Each reply is taken in a transaction of its own. The disk's waits at every commit are no
// processor time, only wall time: these cases let them go, so that they end in seconds.
class NoDiskWaits {
public:
    NoDiskWaits() : was_(Utilities::getSingleValueFromSql("PRAGMA synchronous;", "bench")) {
        Utilities::runSql("PRAGMA synchronous = OFF;", "bench");
    }
    ~NoDiskWaits() { Utilities::runSql(fnd::format("PRAGMA synchronous = %d;", std::stoi(was_)), "bench"); }
    NoDiskWaits(const NoDiskWaits&) = delete;
    NoDiskWaits& operator=(const NoDiskWaits&) = delete;

private:
    std::string was_;
};

// The uuids of the outbox's rows in the order they go up.
std::vector<std::string> outboxUuids() {
    std::vector<std::string> uuids;
    fnd::SqlStatement rows(Utilities::theDateBase(), "SELECT uuid FROM SyncUpdate ORDER BY key;");
    while (rows.step()) uuids.push_back(rows.columnText(0));
    return uuids;
}

std::vector<std::string>& waitingUuids() {
    static std::vector<std::string> uuids;
    return uuids;
}

void fillOutbox() {
    queueOwnPayeeUpdates();
    waitingUuids() = outboxUuids();
}

// Each change left the outbox and is kept with its number until the changes numbered before it have
// been received.
bool outboxEmptied() { return outboxRows() == 0 && count("SELECT count(*) FROM SyncOwnSent;") == kUpdated; }

// The bare limit: each row's removal by its key, with its notes, in a transaction of its own as
// each reply comes.
void BM_BareOutboxRemovals(benchmark::State& state) {
    deviceOnce();
    const NoDiskWaits quick;
    bench::timeBesideBare(
        state, Kind::Bare, "acknowledgements", &fillOutbox,
        [] {
            sqlite3* db = Utilities::theDateBase();
            fnd::SqlStatement key(db, "SELECT key FROM SyncUpdate ORDER BY key;");
            std::vector<long long> keys;
            while (key.step()) keys.push_back(key.columnInt64(0));
            fnd::SqlStatement numbered(
                db,
                "INSERT INTO SyncOwnSent (uuid, seq, payload) SELECT uuid, ?, payload FROM SyncUpdate WHERE key = ?;");
            fnd::SqlStatement row(db, "DELETE FROM SyncUpdate WHERE key = ?;");
            for (std::size_t i = 0; i < keys.size(); ++i) {
                Utilities::runSql("BEGIN TRANSACTION;", "bench");
                numbered.bind(1, static_cast<long long>(i + 1));
                numbered.bind(2, keys[i]);
                numbered.execute();
                numbered.reset();
                row.bind(1, keys[i]);
                row.execute();
                row.reset();
                Utilities::runSql("COMMIT TRANSACTION;", "bench");
            }
        },
        outboxEmptied);
    state.SetItemsProcessed(state.iterations() * kUpdated);
}
BENCHMARK(BM_BareOutboxRemovals)->Unit(benchmark::kMillisecond);

void BM_AcknowledgeTenThousandUploads(benchmark::State& state) {
    deviceOnce();
    const NoDiskWaits quick;
    bench::timeBesideBare(
        state, Kind::Write, "acknowledgements", &fillOutbox,
        [] {
            long long seq = 0;
            for (const std::string& uuid : waitingUuids()) SyncOutbox::takeSent(uuid, ++seq);
        },
        outboxEmptied);
    state.SetItemsProcessed(state.iterations() * kUpdated);
}
BENCHMARK(BM_AcknowledgeTenThousandUploads)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
