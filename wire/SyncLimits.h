#pragma once
// Sizes that the app and brivane-sync must agree on, so that nothing the app queues is refused by
// the relay and nothing the relay answers is refused by the app.
#include <cstddef>
#include <cstdint>

namespace wire {

struct SyncLimits {
    // The largest request body the relay reads for an upload; a change whose upload body would be
    // larger can never be sent, so the app refuses it before it is written.
    static constexpr std::size_t kUploadBodyBytes = 1u << 20;
    // The most operations one download reply carries.
    static constexpr std::int64_t kDownloadOperations = 100;
    // The most bytes of operation payloads one download reply carries; a reply always carries at
    // least one operation, whatever its size.
    static constexpr std::size_t kDownloadPayloadBytes = 8u << 20;
    // The largest reply the app reads: a full download, or a held initial data of the largest size
    // as Base64 text, with room to spare.
    static constexpr std::size_t kReplyBytes = 32u << 20;
};

static_assert(SyncLimits::kDownloadPayloadBytes + SyncLimits::kUploadBodyBytes * 2 < SyncLimits::kReplyBytes,
              "a download reply, its last operation and its JSON escaping must fit what the app reads");

}  // namespace wire
