// Fuzz target of the sync payload decoder: a payload text as it comes from another device is
// decoded, and every field of the operation is read as the apply entries read them. An operation
// that decodes must encode again to the same operation.
//
// The first byte picks the layer the rest feeds: even, the payload text itself; odd, JSON text
// that is compressed and Base64-encoded first, as a peer would, so the fuzzer reaches the JSON
// reader without having to find valid zlib streams.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Classes/ledger/sync/ReceivedOperation.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Compression.h"
#include "Platform/foundation/JsonMembers.h"

namespace {

void readEveryField(const fnd::Value& operation) {
    for (const auto& [key, value] : *operation.dict()) {
        SyncPayload payload(operation, 1);
        payload.identifier(key);
        payload.text(key);
        payload.optionalText(key, "fallback");
        payload.integer(key);
        payload.real(key);
        SyncPayload::toInteger(value);
        value.asString();
    }
}

// One reader for every input, as a batch keeps one for all its payloads.
void compareMembers(const std::string& json) {
    constexpr fnd::Value::JsonLimits limits{.maxDepth = 8, .maxValues = 10000};
    static fnd::JsonMembers members;
    const auto dictionary = fnd::Value::fromJson(json, limits);
    const bool object = dictionary && dictionary->isDict();
    if (members.read(json, limits) != object) std::abort();
    if (!object) return;
    const ReceivedOperation operation(members);
    for (const auto& [key, value] : *dictionary->dict())
        if (operation[key] != value) std::abort();
    if (operation.toValue() != *dictionary) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2) compareMembers(rest);
    const std::string payload =
        data[0] % 2 ? fnd::Base64::encode(fnd::Compression::compress(rest), fnd::Base64::Alphabet::UrlSafe) : rest;
    const auto operation = SyncOperation::decode(payload);
    if (!operation) return 0;
    readEveryField(*operation);
    const auto again = SyncOperation::encode(*operation);
    if (!again || SyncOperation::decode(*again) != operation) std::abort();
    return 0;
}
