#include "Platform/foundation/Compression.h"

#include <zlib.h>

#include <memory>

namespace fnd {
namespace {

Data compressBytes(const unsigned char* bytes, std::size_t size) {
    uLongf bound = compressBound(static_cast<uLong>(size));
    Data out(bound);
    if (::compress(out.data(), &bound, bytes, static_cast<uLong>(size)) != Z_OK) return {};
    out.resize(bound);
    return out;
}

struct InflateStream {
    z_stream z{};
    bool open = false;
    InflateStream() { open = inflateInit(&z) == Z_OK; }
    ~InflateStream() {
        if (open) inflateEnd(&z);
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
};

}  // namespace

Data Compression::compress(std::string_view bytes) {
    return compressBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

Data Compression::compress(const Data& bytes) { return compressBytes(bytes.data(), bytes.size()); }

std::optional<Data> Compression::inflate(const Data& stream, std::size_t maxOutput) {
    InflateStream s;
    if (!s.open) return std::nullopt;
    s.z.next_in = const_cast<Bytef*>(stream.data());
    s.z.avail_in = static_cast<uInt>(stream.size());

    Data out;
    unsigned char chunk[16384];
    for (;;) {
        s.z.next_out = chunk;
        s.z.avail_out = sizeof chunk;
        int rc = ::inflate(&s.z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) return std::nullopt;
        std::size_t produced = sizeof chunk - s.z.avail_out;
        if (out.size() + produced > maxOutput) return std::nullopt;
        out.insert(out.end(), chunk, chunk + produced);
        if (rc == Z_STREAM_END) break;
        if (produced == 0 && s.z.avail_in == 0) return std::nullopt;  // truncated
    }
    if (s.z.avail_in != 0) return std::nullopt;
    return out;
}

}  // namespace fnd
