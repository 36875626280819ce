/*
 * Measures texts against the shared limits, by their written JSON length or by their unpacked
 * size.
 */
#include "wire/SyncLimits.h"

#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Compression.h"

namespace wire {

std::size_t SyncLimits::jsonTextBytes(std::string_view text) {
    std::size_t bytes = 2;  // the quotes
    for (const char c : text) {
        switch (c) {
            case '"':
            case '\\':
            case '\b':
            case '\f':
            case '\n':
            case '\r':
            case '\t':
                bytes += 2;
                break;
            default:
                // With its quotes, a lone 0x01 counts 8; each byte of a UTF-8 sequence counts one.
                bytes += static_cast<unsigned char>(c) < 0x20 ? 6 : 1;  // \u00XX
        }
    }
    return bytes;
}

bool SyncLimits::unpacksTooLarge(std::string_view payload) {
    const auto stream = fnd::Base64::decode(payload, fnd::Base64::Alphabet::UrlSafe);
    bool tooLarge = false;
    // The inflated result is dropped, as only the flag matters; undecodable Base64 leaves it
    // false.
    if (stream) fnd::Compression::inflate(*stream, kOperationJsonBytes, &tooLarge);
    return tooLarge;
}

}  // namespace wire
