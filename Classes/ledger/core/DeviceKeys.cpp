#include "Classes/ledger/core/DeviceKeys.h"

#include <sqlcipher/sqlite3.h>

#include <cstdlib>

#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Sql.h"

int DeviceKeys::getDeviceIdKey(const std::string& deviceId) {
    int key = std::atoi(
        Utilities::getSingleValueFromSql(fnd::sql("SELECT key FROM DeviceInfo WHERE deviceId = %@;", deviceId),
                                         "Couldn't find key in DeviceInfo")
            .c_str());
    if (key != 0) return key;
    if (deviceId.empty() || deviceId == "0") return 0;
    if (!Utilities::runSql(fnd::sql("INSERT INTO DeviceInfo (deviceId) VALUES (%@);", deviceId),
                           "Couldn't insert deviceId"))
        return 0;
    return static_cast<int>(sqlite3_last_insert_rowid(Utilities::theDateBase()));
}
