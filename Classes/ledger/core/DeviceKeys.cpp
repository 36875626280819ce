/*
 * Finds the DeviceInfo key of a device identifier and adds a row for one met for the first time.
 * While a BatchSenders lives, its map is asked before the database. Only keyOf fills that map; a
 * direct getDeviceIdKey call just reads it.
 */
#include "Classes/ledger/core/DeviceKeys.h"

#include <cstdlib>

#include "Classes/ledger/core/RowKeys.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Sql.h"

namespace {

// Points into the live BatchSenders and owns nothing; null when there is none.
const std::unordered_map<std::string, int>* batchSenders = nullptr;

}  // namespace

std::optional<int> DeviceKeys::knownKey(const std::string& deviceId) {
    if (!batchSenders) return std::nullopt;
    const auto known = batchSenders->find(deviceId);
    if (known == batchSenders->end()) return std::nullopt;
    return known->second;
}

// A second live object would replace this pointer, and the end of either would clear it for both.
DeviceKeys::BatchSenders::BatchSenders() { batchSenders = &keys_; }

DeviceKeys::BatchSenders::~BatchSenders() { batchSenders = nullptr; }

int DeviceKeys::BatchSenders::keyOf(const std::string& deviceId) {
    const auto known = keys_.find(deviceId);
    if (known != keys_.end()) return known->second;
    const int key = getDeviceIdKey(deviceId);
    // An identifier that has no row and gets none is asked again.
    if (key != 0) keys_.emplace(deviceId, key);
    return key;
}

int DeviceKeys::getDeviceIdKey(const std::string& deviceId) {
    if (const auto known = knownKey(deviceId)) return *known;
    int key = std::atoi(
        Utilities::getSingleValueFromSql(fnd::sql("SELECT key FROM DeviceInfo WHERE deviceId = %@;", deviceId),
                                         "Couldn't find key in DeviceInfo")
            .c_str());
    // atoi turns an empty answer into 0, so 0 stands for "no row" and cannot serve as a real key.
    if (key != 0) return key;
    // These two get no row; DailyTasks::runConsistencyChecks deletes such rows.
    if (deviceId.empty() || deviceId == "0") return 0;
    const auto newKey = RowKeys::next("DeviceInfo");
    if (!newKey ||
        !Utilities::runSql(fnd::sql("INSERT INTO DeviceInfo (key, deviceId) VALUES (%d, %@);", *newKey, deviceId),
                           "Couldn't insert deviceId"))
        return 0;
    return *newKey;
}
