#include "Classes/ledger/sync/SyncOutbox.h"

#include <vector>

#include "Classes/ledger/core/DeviceUID.h"
#include "Classes/ledger/core/RowKeys.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/OwnChanges.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/WriteBatch.h"
#include "Classes/ledger/sync/WriteStatement.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Compression.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"
#include "wire/SyncLimits.h"

namespace {

// BVAppSettings::getDebugFlag() through a kept statement: it is asked on every save in a group.
bool debugFlagOn() {
    WriteStatement read("SELECT debugFlag FROM Settings;");
    return read.step() && read->columnInt(0) != 0;
}

// Whether a payload's text fits the relay's upload body with its envelope.
bool fitsAnUploadBody(std::string_view payload) {
    return wire::SyncLimits::jsonTextBytes(payload) <= wire::SyncLimits::kUploadPayloadBytes;
}

// A change is unpacked this far at most to tell its size when it is too large.
constexpr std::size_t kUnpackedSizeTold = 16u << 20;

// The bytes of a payload's change unpacked; nullopt when it is no packed change or unpacks to more
// than kUnpackedSizeTold.
std::optional<std::size_t> unpackedBytes(std::string_view payload) {
    const auto stream = fnd::Base64::decode(payload, fnd::Base64::Alphabet::UrlSafe);
    if (!stream) return std::nullopt;
    const auto json = fnd::Compression::inflate(*stream, kUnpackedSizeTold);
    return json ? std::optional(json->size()) : std::nullopt;
}

// The largest key of the outbox, 0 when it is empty; nullopt when it cannot be read (logged).
std::optional<long long> largestKey() {
    WriteStatement largest("SELECT ifnull(max(key), 0) FROM SyncUpdate;");
    if (largest.step()) return largest->columnInt64(0);
    fnd::logf("Couldn't read the outbox: %@", largest.errorText());
    return std::nullopt;
}

// The outbox goes out in the order of its keys: a new row takes the key above every other, and once
// the keys reach the top the rows are numbered afresh from 1 to make room.
std::optional<int> nextKey() {
    std::optional<long long> largest = largestKey();
    if (largest && *largest >= RowKeys::kLargest) largest = SyncOutbox::renumber() ? largestKey() : std::nullopt;
    if (!largest) return std::nullopt;
    return static_cast<int>(*largest + 1);
}

bool runOutboxStatement(WriteStatement&& statement, const char* message) {
    if (statement.run()) return true;
    fnd::logf("%@: %@ [%@]", message, statement.sql(), statement.errorText());
    return false;
}

}  // namespace

SyncOutbox::Result SyncOutbox::queue(const fnd::Value& operation, const std::string& updateType,
                                     const std::string& givenUuid) {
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
    const std::string uuid = givenUuid.empty() ? DeviceUID::orderedUUID() : givenUuid;
    const auto key = nextKey();
    bool stored = key &&
                  runOutboxStatement(WriteStatement("INSERT INTO SyncUpdate (key, updateType, payload, uuid) VALUES "
                                                    "(?, ?, ?, ?);",
                                                    *key, updateType, *payload, uuid),
                                     "Couldn't store a pending update") &&
                  OwnChanges::noteQueued(uuid, operation);
    if (debugFlagOn()) {
        fnd::Log::write("===========");
        fnd::logf("Queued Payload (%@) Contents:", uuid);
        logContents(operation);
    }
    return stored ? Result::Queued : Result::Failed;
}

bool SyncOutbox::queueUpdate(const fnd::Value& operation, const std::string& updateType) {
    return queue(operation, updateType) == Result::Queued;
}

std::optional<std::string> SyncOutbox::whyTheRelayRefuses(std::string_view payload) {
    using wire::SyncLimits;
    if (!fitsAnUploadBody(payload))
        return fnd::format("its payload of %d bytes is too large to send (at most %d)",
                           SyncLimits::jsonTextBytes(payload), SyncLimits::kUploadPayloadBytes);
    if (!SyncLimits::unpacksTooLarge(payload)) return std::nullopt;
    // The bound it broke is the change's own size, unpacked: a few hundred packed bytes can hold it.
    const auto unpacked = unpackedBytes(payload);
    return unpacked ? fnd::format("its change of %d bytes unpacked is too large to send (at most %d)", *unpacked,
                                  SyncLimits::kOperationJsonBytes)
                    : fnd::format("its change of more than %d bytes unpacked is too large to send (at most %d)",
                                  kUnpackedSizeTold, SyncLimits::kOperationJsonBytes);
}

void SyncOutbox::logContents(const fnd::Value& operation) {
    if (const fnd::ValueDict* dict = operation.dict())
        for (const auto& [key, value] : *dict) fnd::logf("key: %@, value: %@", key, value.asString());
}

bool SyncOutbox::takeSent(const std::string& uuid, std::optional<long long> seq) {
    WriteBatch batch;
    OwnChanges::noteTaken(uuid, seq);
    const bool deleted = runOutboxStatement(WriteStatement("DELETE FROM SyncUpdate WHERE uuid = ?;", uuid),
                                            "Couldn't delete a completed update");
    return deleted && (!batch.ok() || batch.commit());
}

bool SyncOutbox::setAside(const std::string& uuid, const std::string& reason) {
    std::string name, payload;
    {
        WriteStatement row("SELECT payload FROM SyncUpdate WHERE uuid = ?;", uuid);
        if (!row.step()) return false;
        payload = row->columnText(0);
    }
    name = SyncOperation::namedOperation(payload);
    fnd::logf("Set pending update %@ (%@, %d bytes) aside: %@", uuid, name.empty() ? "?" : name, payload.size(),
              reason);
    WriteBatch batch;
    const bool moved =
        runOutboxStatement(
            WriteStatement("INSERT INTO SyncSetAside (updateType, payload, uuid, operation, reason) SELECT "
                           "updateType, payload, uuid, ?, ? FROM SyncUpdate WHERE uuid = ?;",
                           name, reason, uuid),
            "Couldn't set a pending update aside") &&
        runOutboxStatement(WriteStatement("DELETE FROM SyncUpdate WHERE uuid = ?;", uuid),
                           "Couldn't set a pending update aside");
    OwnChanges::forgetQueued(uuid);
    const bool done = moved && (!batch.ok() || batch.commit());
    OwnChanges::releaseCaptureWhenSettled();
    return done;
}

std::map<std::string, int> SyncOutbox::setAsideOperations() {
    std::map<std::string, int> counts;
    WriteStatement rows("SELECT ifnull(operation, ''), count(*) FROM SyncSetAside GROUP BY 1;");
    while (rows.step()) counts[rows->columnText(0)] = rows->columnInt(1);
    return counts;
}

void SyncOutbox::empty() {
    // The file gives back the room the changes took; an outbox that holds none leaves the file as it
    // is, sparing a large ledger the rewrite.
    if (Utilities::getSingleValueFromSql("SELECT EXISTS (SELECT 1 FROM SyncUpdate);",
                                         "Couldn't read the pending updates") != "0")
        Utilities::runSql("DELETE FROM SyncUpdate; vacuum;", "Couldn't clear the pending updates;");
    OwnChanges::forgetAll();
}

bool SyncOutbox::renumber() {
    std::vector<long long> keys;
    {
        WriteStatement rows("SELECT key FROM SyncUpdate ORDER BY key;");
        while (rows.step()) keys.push_back(rows->columnInt64(0));
    }
    fnd::logf("Numbering the %d pending updates afresh: their keys reached the top", keys.size());
    WriteBatch batch;
    bool done = true;
    // Through negative keys, so that no new key meets an old one on the way.
    for (std::size_t i = 0; i < keys.size() && done; ++i)
        done = runOutboxStatement(
            WriteStatement("UPDATE SyncUpdate SET key = ? WHERE key = ?;", -static_cast<long long>(i + 1), keys[i]),
            "Couldn't number the pending updates afresh");
    done = done && runOutboxStatement(WriteStatement("UPDATE SyncUpdate SET key = -key WHERE key < 0;"),
                                      "Couldn't number the pending updates afresh");
    return done && (!batch.ok() || batch.commit());
}
