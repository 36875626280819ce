#include "Platform/foundation/Compression.h"

#include <zlib.h>

#include <algorithm>

namespace fnd {
namespace {

Data compressBytes(const unsigned char* bytes, std::size_t size) {
    uLongf bound = compressBound(static_cast<uLong>(size));
    Data out(bound);
    if (::compress(out.data(), &bound, bytes, static_cast<uLong>(size)) != Z_OK) return {};
    out.resize(bound);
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

std::optional<Data> Compression::inflate(const Data& stream, std::size_t maxOutput) {
    Inflater inflater;
    const auto bytes = inflater.inflate(stream, maxOutput);
    if (!bytes) return std::nullopt;
    return Data(bytes->begin(), bytes->end());
}

struct Inflater::Stream {
    z_stream z{};
    bool open = false;
    Stream() { open = inflateInit(&z) == Z_OK; }
    ~Stream() {
        if (open) inflateEnd(&z);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
};

Inflater::Inflater() : stream_(std::make_unique<Stream>()) {}

Inflater::~Inflater() = default;

// Each stream is inflated in one call into room enough for all of it where possible (zlib then
// needs no window of its own), the room growing only for a stream that does not fit.
std::optional<std::string_view> Inflater::inflate(const Data& stream, std::size_t maxOutput) {
    z_stream& z = stream_->z;
    if (!stream_->open || inflateReset(&z) != Z_OK) return std::nullopt;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    // One byte beyond the limit tells a stream that is too long from one that just fits.
    const std::size_t limit = maxOutput + 1;
    const std::size_t wanted = std::min(limit, std::max(kFirstRoom, stream.size() * kFirstRatio));
    if (out_.size() < wanted) out_.resize(wanted);
    std::size_t produced = 0;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(out_.data() + produced);
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(out_.size() - produced, limit - produced));
        const uInt room = z.avail_out;
        const int rc = ::inflate(&z, Z_FINISH);
        produced += room - z.avail_out;
        if (produced > maxOutput) return std::nullopt;
        if (rc == Z_STREAM_END) break;
        if (rc == Z_OK && z.avail_out != 0) continue;
        // Out of room: more of it; otherwise a damaged or truncated stream.
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || z.avail_out != 0) return std::nullopt;
        out_.resize(std::min(limit, out_.size() * 2));
    }
    if (z.avail_in != 0) return std::nullopt;  // trailing bytes
    return std::string_view(out_.data(), produced);
}

}  // namespace fnd
