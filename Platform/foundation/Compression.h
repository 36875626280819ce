#pragma once
// zlib streams (two-byte header, Adler-32 trailer), as zlib's compress() makes them.
#include <cstddef>
#include <optional>
#include <string_view>

#include "Platform/foundation/Value.h"

namespace fnd {

class Compression {
public:
    // One zlib stream at the default compression level.
    static Data compress(std::string_view bytes);
    static Data compress(const Data& bytes);
    // Inflates one complete zlib stream. A damaged or truncated stream, trailing bytes, or output
    // beyond maxOutput bytes answers nullopt.
    static std::optional<Data> inflate(const Data& stream, std::size_t maxOutput = 64u << 20);
};

}  // namespace fnd
