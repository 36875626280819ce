#pragma once
// A fresh, upgraded database per test, with helpers to read rows and to play another device.
#include <sqlcipher/sqlite3.h>

#include <string>
#include <vector>

#include "Classes/core/Utilities.h"
#include "Classes/sync/DbSync.h"
#include "Classes/sync/SyncOperation.h"
#include "Platform/foundation/Format.h"
#include "support/TestEnv.h"

namespace synctest {

inline const std::string kRemote = "A1B2C3D4-0000-4000-8000-00000000REMO";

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

// A fresh ledger per test; this device's identifier is read afresh, as at a start.
class SyncTest : public testenv::DbTest {
protected:
    void SetUp() override;
    // This process becomes another device: a fresh ledger in fresh Documents with that identifier.
    static void becomeDevice(const std::string& deviceId);
};

}  // namespace synctest
