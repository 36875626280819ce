#include "Platform/foundation/Compression.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <limits>

namespace fnd {
namespace {

// zlib's compress() sets up and frees a quarter of a megabyte of state for every stream; a writer
// compresses one small payload after another, so each thread keeps one state and resets it.
struct Deflater {
    z_stream stream{};
    bool ready = deflateInit(&stream, Z_DEFAULT_COMPRESSION) == Z_OK;
    Deflater() = default;
    ~Deflater() {
        if (ready) deflateEnd(&stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
};

Data compressBytes(const unsigned char* bytes, std::size_t size) {
    thread_local Deflater deflater;
    z_stream& z = deflater.stream;
    if (!deflater.ready || size > std::numeric_limits<uInt>::max() || deflateReset(&z) != Z_OK) return {};
    Data out(deflateBound(&z, static_cast<uLong>(size)));
    z.next_in = const_cast<Bytef*>(bytes);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) return {};
    out.resize(z.total_out);
    return out;
}

// Room for a first try: payloads are text, which rarely shrinks by more than this.
constexpr std::size_t kFirstRatio = 8;
constexpr std::size_t kFirstRoom = 4096;

}  // namespace

Data Compression::compress(std::string_view bytes) {
    return compressBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

Data Compression::compress(const Data& bytes) { return compressBytes(bytes.data(), bytes.size()); }

std::optional<Data> Compression::inflate(const Data& stream, std::size_t maxOutput, bool* tooLarge) {
    Inflater inflater;
    const auto bytes = inflater.inflate(stream, maxOutput, tooLarge);
    if (!bytes) return std::nullopt;
    return Data(bytes->begin(), bytes->end());
}

struct Inflater::Decompressor {
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    Decompressor() = default;
    ~Decompressor() { libdeflate_free_decompressor(decompressor); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

Inflater::Inflater() : decompressor_(std::make_unique<Decompressor>()) {}

Inflater::~Inflater() = default;

// Each stream is inflated in one call into the kept room. A stream that does not fit is inflated
// again into twice the room, up to the limit; the room is kept for the streams after it.
std::optional<std::string_view> Inflater::inflate(const Data& stream, std::size_t maxOutput, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    if (decompressor_->decompressor == nullptr) return std::nullopt;
    const std::size_t wanted = std::min(maxOutput, std::max(kFirstRoom, stream.size() * kFirstRatio));
    if (out_.size() < wanted) out_.resize(wanted);
    for (;;) {
        const std::size_t room = std::min(out_.size(), maxOutput);
        std::size_t read = 0;
        std::size_t produced = 0;
        const auto result = libdeflate_zlib_decompress_ex(decompressor_->decompressor, stream.data(), stream.size(),
                                                          out_.data(), room, &read, &produced);
        if (result == LIBDEFLATE_SUCCESS) {
            if (read != stream.size()) return std::nullopt;  // trailing bytes
            return std::string_view(out_.data(), produced);
        }
        // Out of room below the limit: more of it; otherwise a damaged, truncated or too long stream.
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE) return std::nullopt;
        if (room >= maxOutput) {
            if (tooLarge) *tooLarge = true;
            return std::nullopt;
        }
        out_.resize(std::min(maxOutput, std::max<std::size_t>(1, out_.size()) * 2));
    }
}

}  // namespace fnd
