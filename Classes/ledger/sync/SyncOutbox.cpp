#include "Classes/ledger/sync/SyncOutbox.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/DeviceUID.h"
#include "Classes/ledger/core/RowKeys.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "wire/SyncLimits.h"

namespace {

// Whether a payload's text fits the relay's upload body with its envelope.
bool fitsAnUploadBody(std::string_view payload) {
    return wire::SyncLimits::jsonTextBytes(payload) <= wire::SyncLimits::kUploadPayloadBytes;
}

}  // namespace

SyncOutbox::Result SyncOutbox::queue(const fnd::Value& operation, const std::string& updateType) {
    const std::string name = operation["Operation"].asString();
    bool tooLarge = false;
    auto payload = SyncOperation::encode(operation, &tooLarge);
    if (!payload) {
        fnd::logf("Couldn't store a pending update: %@ cannot be encoded%@", name,
                  tooLarge ? " (too large for a receiver)" : "");
        return tooLarge ? Result::TooLarge : Result::Failed;
    }
    // Its operation, as JSON, is within what a receiver decodes: encode() made sure.
    if (!fitsAnUploadBody(*payload)) {
        fnd::logf("Refused a pending update: %@ is too large to send (%d bytes, at most %d)", name,
                  wire::SyncLimits::jsonTextBytes(*payload), wire::SyncLimits::kUploadPayloadBytes);
        return Result::TooLarge;
    }
    const std::string uuid = DeviceUID::randomUUID();
    const auto key = RowKeys::next("SyncUpdate");
    bool stored = key && Utilities::runSql(fnd::sql("INSERT INTO SyncUpdate (key, updateType, payload, uuid) VALUES "
                                                    "(%d, %@,%@, %@);",
                                                    *key, updateType, *payload, uuid),
                                           "Couldn't store a pending update");
    if (BVAppSettings::getDebugFlag()) {
        fnd::Log::write("===========");
        fnd::logf("Queued Payload (%@) Contents:", uuid);
        logContents(operation);
    }
    return stored ? Result::Queued : Result::Failed;
}

bool SyncOutbox::queueUpdate(const fnd::Value& operation, const std::string& updateType) {
    return queue(operation, updateType) == Result::Queued;
}

bool SyncOutbox::fitsAnUpload(std::string_view payload) {
    return fitsAnUploadBody(payload) && !wire::SyncLimits::unpacksTooLarge(payload);
}

void SyncOutbox::logContents(const fnd::Value& operation) {
    if (const fnd::ValueDict* dict = operation.dict())
        for (const auto& [key, value] : *dict) fnd::logf("key: %@, value: %@", key, value.asString());
}
