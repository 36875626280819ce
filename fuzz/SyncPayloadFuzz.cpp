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

#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Compression.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string payload =
        data[0] % 2 ? fnd::Base64::encode(fnd::Compression::compress(rest), fnd::Base64::Alphabet::UrlSafe) : rest;
    const auto operation = SyncOperation::decode(payload);
    if (!operation) return 0;
    readEveryField(*operation);
    const auto again = SyncOperation::encode(*operation);
    if (!again || SyncOperation::decode(*again) != operation) std::abort();
    return 0;
}
