#pragma once
// Sizes that the app and brivane-sync must agree on, so that nothing the app queues is refused by
// the relay and nothing the relay answers is refused by the app.
//
// Sizes of texts inside JSON count them as written: quoted, with their escapes. The writer on both
// sides escapes only what JSON requires (the quote, the backslash and control characters), each in
// its shortest form, so a text is never written longer than any valid JSON that carried it in: an
// operation that arrived in an upload body fits that body again when it is sent out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wire {

struct SyncLimits {
    // The largest request body the relay reads for an upload.
    static constexpr std::size_t kUploadBodyBytes = 1u << 20;
    // What an upload body holds besides its payload, at most: the keys, the group name and password
    // (128 bytes each), the device identifier, the uuid and the update type, all escaped.
    static constexpr std::size_t kUploadEnvelopeBytes = 8u << 10;
    // The largest payload, as JSON text, that the app queues: a change whose payload is larger can
    // never be sent, so the app refuses it before it is written.
    static constexpr std::size_t kUploadPayloadBytes = kUploadBodyBytes - kUploadEnvelopeBytes;

    // The most operations one download reply carries.
    static constexpr std::int64_t kDownloadOperations = 100;
    // The most bytes of operation payloads (as JSON text) one download reply carries; a reply always
    // carries at least one operation, whatever its size.
    static constexpr std::size_t kDownloadPayloadBytes = 8u << 20;
    // One entry of a download reply besides its payload: brackets, the comma, the number.
    static constexpr std::size_t kDownloadEntryBytes = 32;
    // The longest uuid an upload may carry, in characters; the relay's log lists it with each entry.
    static constexpr std::size_t kUuidCharacters = 64;
    // One entry of the relay's log besides its payload: a download's, and the uuid, each character
    // escaped at worst, quoted, with its comma.
    static constexpr std::size_t kLogEntryBytes = kDownloadEntryBytes + 6 * kUuidCharacters + 3;

    // The largest reply the app reads: a full download, or a held initial data of the largest size
    // as Base64 text, with room to spare.
    static constexpr std::size_t kReplyBytes = 32u << 20;

    // The largest download reply the relay can send, a page of its log included.
    static constexpr std::size_t kLargestDownloadBytes =
        std::max(kDownloadPayloadBytes, kUploadBodyBytes) + kDownloadOperations * kLogEntryBytes + 2;

    // ---- What one change may hold ----
    // The one bound on a change, the same on the device that writes it, on the relay and on every
    // device that receives it: its fields as JSON, before compression. Within it a change is applied
    // as written, whatever the length of its texts (an earlier version may have written them) and
    // however many lines a split has. The app queues no larger one and decodes none; the relay
    // refuses an upload whose payload unpacks to more.
    static constexpr std::size_t kOperationJsonBytes = 256u << 10;

    // The bytes of the text as a JSON string (quotes and escapes included) as both sides write it.
    static std::size_t jsonTextBytes(std::string_view text);
    // Whether a payload text (URL-safe Base64 of one zlib stream) unpacks to more than
    // kOperationJsonBytes. It is unpacked no further than that; a text that is no such payload is
    // not too large.
    static bool unpacksTooLarge(std::string_view payload);
};

static_assert(SyncLimits::kLargestDownloadBytes <= SyncLimits::kReplyBytes,
              "every download reply the relay may send must fit what the app reads");
static_assert(SyncLimits::kUploadPayloadBytes + SyncLimits::kUploadEnvelopeBytes <= SyncLimits::kUploadBodyBytes,
              "a payload the app queues must fit the relay's upload body with its envelope");
// Deflate's stored blocks add 5 bytes in 16 KiB, the zlib stream 6, Base64 a third.
static_assert((SyncLimits::kOperationJsonBytes + SyncLimits::kOperationJsonBytes / 1000 + 64) / 3 * 4 + 4 <=
                  SyncLimits::kUploadPayloadBytes,
              "the largest operation must fit an upload, however little it compresses");

}  // namespace wire
