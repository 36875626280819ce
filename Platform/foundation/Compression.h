#pragma once
// zlib streams (two-byte header, Adler-32 trailer), as zlib's compress() makes them.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/Value.h"

namespace fnd {

class Compression {
public:
    // One zlib stream at the default compression level.
    static Data compress(std::string_view bytes);
    static Data compress(const Data& bytes);
    // Inflates one complete zlib stream. A damaged or truncated stream, trailing bytes, or output
    // beyond maxOutput bytes answers nullopt; *tooLarge, when asked, says whether it was the output.
    // No more than maxOutput bytes are ever made.
    static std::optional<Data> inflate(const Data& stream, std::size_t maxOutput = 64u << 20, bool* tooLarge = nullptr);
};

// Inflates one zlib stream after another with the same state and output buffer, for many small
// streams in a row (a received batch's payloads): inflate() by the same rules as
// Compression::inflate, the bytes valid until the next call.
class Inflater {
public:
    Inflater();
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    std::optional<std::string_view> inflate(const Data& stream, std::size_t maxOutput = 64u << 20,
                                            bool* tooLarge = nullptr);

private:
    struct Decompressor;
    std::unique_ptr<Decompressor> decompressor_;
    std::string out_;  // only grows; the bytes of the last stream are its first ones
};

}  // namespace fnd
