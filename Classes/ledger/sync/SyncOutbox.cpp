#include "Classes/ledger/sync/SyncOutbox.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/DeviceUID.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"

bool SyncOutbox::queueUpdate(const fnd::Value& operation, const std::string& updateType) {
    auto payload = SyncOperation::encode(operation);
    if (!payload) {
        fnd::logf("Couldn't store a pending update: %@ cannot be encoded", operation["Operation"].asString());
        return false;
    }
    const std::string uuid = DeviceUID::randomUUID();
    bool stored = Utilities::runSql(
        fnd::sql("INSERT INTO SyncUpdate (updateType, payload, uuid) VALUES (%@,%@, %@);", updateType, *payload, uuid),
        "Couldn't store a pending update");
    if (BVAppSettings::getDebugFlag()) {
        fnd::Log::write("===========");
        fnd::logf("Queued Payload (%@) Contents:", uuid);
        logContents(operation);
    }
    return stored;
}

void SyncOutbox::logContents(const fnd::Value& operation) {
    if (const fnd::ValueDict* dict = operation.dict())
        for (const auto& [key, value] : *dict) fnd::logf("key: %@, value: %@", key, value.asString());
}
