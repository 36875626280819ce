#pragma once
// A fresh, upgraded database per test, with helpers to read rows and to play another device.
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Platform/foundation/Format.h"
#include "support/TestEnv.h"

namespace synctest {

// Device identifiers of the form the app makes.
inline const std::string kRemote = "A1B2C3D4-0000-4000-8000-00000000BEEF";
inline const std::string kDeviceA = "0000000A-0000-4000-8000-00000000000A";
inline const std::string kDeviceB = "0000000B-0000-4000-8000-00000000000B";

inline std::string value(const std::string& sql) { return Utilities::getSingleValueFromSql(sql, "test"); }
inline int number(const std::string& sql) { return std::atoi(value(sql).c_str()); }
inline std::vector<std::string> column(const std::string& sql) { return Utilities::getMultiValuesFromSql(sql, "test"); }
inline void run(const std::string& sql) { ASSERT_TRUE(Utilities::runSql(sql, "test")) << sql; }

inline bool transactionOpen() { return sqlite3_get_autocommit(Utilities::theDateBase()) == 0; }
inline void joinGroup() { run("UPDATE SyncInfo SET inAGroup = 'Y';"); }

// The operations queued in the outbox, oldest first.
inline std::vector<fnd::Value> outbox() {
    std::vector<fnd::Value> ops;
    for (const auto& payload : column("SELECT payload FROM SyncUpdate ORDER BY key;")) {
        auto op = SyncOperation::decode(payload);
        EXPECT_TRUE(op) << payload;
        if (op) ops.push_back(*op);
    }
    return ops;
}

// One entry of a download reply: [sequence number, payload].
inline fnd::Value entry(fnd::Value sequence, fnd::Value payload) {
    fnd::ValueList pair;
    pair.push_back(std::move(sequence));
    pair.push_back(std::move(payload));
    return fnd::Value(std::move(pair));
}

// Applies operations as one downloaded batch, numbered from `firstSeq`.
inline void receive(const std::vector<fnd::Value>& ops, int firstSeq) {
    fnd::ValueList batch;
    for (const auto& op : ops) batch.push_back(entry(firstSeq++, *SyncOperation::encode(op)));
    DbSync::applyDownloadedBatch(batch);
}

// The outbox as the server would hand it to the next device, numbered from `firstSeq`.
fnd::ValueList uploaded(int firstSeq);

// The money rows (Account, Income, Transfer, Bill, Expense and their AccountTrans movements; the
// budget settings and closed periods of subcategories) that the device `deviceId` created, each
// row and every reference in it named by its origin pair instead of a local key, so that the
// ledgers of two devices compare. An expense's receipt flag is left out: the photo stays where it
// was taken.
std::vector<std::string> moneyRowsFrom(const std::string& deviceId);

// Every account's balances from AccountBalanceCache, and the home total, match a computation from
// scratch: a write that moved money cleared what it made stale. Leaves the figures cached.
void expectBalancesAgreeWithRecomputation();
// The same for the budget figures of BudgetAmountCache and BudgetCalc. Leaves them cached.
void expectBudgetsAgreeWithRecomputation();

// Ledger hooks that record the badge numbers set and the home-screen sections refreshed, in order;
// the quiet defaults come back when it goes.
struct RecordedHooks {
    RecordedHooks();
    ~RecordedHooks();
    RecordedHooks(const RecordedHooks&) = delete;
    RecordedHooks& operator=(const RecordedHooks&) = delete;
    std::vector<int> badges;
    std::vector<int> sections;
};

// A fresh ledger per test; this device's identifier is read afresh, as at a start.
class SyncTest : public testenv::DbTest {
protected:
    void SetUp() override;
    // One process plays the devices of a group in turn: a fresh ledger in the group, with its own
    // identifier in Device.uuid.
    static void becomeDevice(const std::string& deviceId);
    // Runs the steps as device kDeviceA, then plays device kDeviceB: `prepareB` first writes
    // rows of B's own (so that local keys differ from A's), then A's operations arrive one step at
    // a time. After each step, on both devices, the balances and budget figures agree with a
    // recomputation, and B's copy of A's money rows and movements equals A's.
    static void expectReceivedAlike(const std::vector<std::function<void()>>& stepsOnA,
                                    const std::function<void()>& prepareB);
};

}  // namespace synctest
