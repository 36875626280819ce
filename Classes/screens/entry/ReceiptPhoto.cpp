/*
 * Decodes, re-encodes, loads and saves JPEG data, keeping no state between calls. jpegData and
 * jpegSize each make their own TurboJPEG handles and go through readHeader, which rejects bytes
 * that are no JPEG before anything is decoded. imageWithContentsOfFile uses jpegSize in the same
 * way as its test of a file. Failures come back as nullopt or false, without a message.
 */
#include "Classes/screens/entry/ReceiptPhoto.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>

#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"

namespace {

struct TurboJpegFree {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboJpeg = std::unique_ptr<void, TurboJpegFree>;

// Buffers allocated by TurboJPEG must go back through tjFree, not delete or free.
struct JpegBufferFree {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

struct Header {
    int width = 0, height = 0;
};

std::optional<Header> readHeader(tjhandle decoder, const std::vector<std::uint8_t>& bytes) {
    Header h;
    int subsampling = 0, colorspace = 0;
    if (bytes.empty() || tjDecompressHeader3(decoder, bytes.data(), static_cast<unsigned long>(bytes.size()), &h.width,
                                             &h.height, &subsampling, &colorspace) != 0)
        return std::nullopt;
    // jpegData computes its buffer size from these numbers, so both must be positive.
    if (h.width <= 0 || h.height <= 0) return std::nullopt;
    return h;
}

}  // namespace

double ReceiptPhoto::qualityForResolution(int imageResolution) {
    // jpegData turns these into libjpeg's scale: 0.0 becomes 0 and is raised to 1, 0.5 becomes 50
    // and 1.0 becomes 100.
    switch (imageResolution) {
        case 0:
            return 0.0;
        case 1:
            return 0.5;
        default:
            return 1.0;
    }
}

std::optional<ui::Size> ReceiptPhoto::jpegSize(const std::vector<std::uint8_t>& bytes) {
    TurboJpeg decoder(tjInitDecompress());
    if (!decoder) return std::nullopt;
    const auto h = readHeader(decoder.get(), bytes);
    if (!h) return std::nullopt;
    return ui::Size{static_cast<double>(h->width), static_cast<double>(h->height)};
}

std::optional<std::vector<std::uint8_t>> ReceiptPhoto::jpegData(const ui::Image& image, double quality) {
    if (!image.data) return std::nullopt;
    const std::vector<std::uint8_t>& bytes = *image.data;
    TurboJpeg decoder(tjInitDecompress());
    if (!decoder) return std::nullopt;
    const auto h = readHeader(decoder.get(), bytes);
    if (!h) return std::nullopt;
    // Three bytes a pixel for RGB, with rows packed tightly, which the pitch of 0 below asks for:
    // 4000 by 3000 pixels take 36,000,000 bytes. The casts come before the multiplication so that
    // it is not done in int.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(h->width) * static_cast<std::size_t>(h->height) * 3);
    if (tjDecompress2(decoder.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), pixels.data(), h->width, 0,
                      h->height, TJPF_RGB, 0) != 0)
        return std::nullopt;
    TurboJpeg encoder(tjInitCompress());
    if (!encoder) return std::nullopt;
    // libjpeg's scale runs from 1 (the smallest file) to 100.
    const int jpegQuality = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
    // A null pointer makes tjCompress2 allocate the output buffer itself.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const int failed = tjCompress2(encoder.get(), pixels.data(), h->width, 0, h->height, TJPF_RGB, &out, &outSize,
                                   TJSAMP_420, jpegQuality, 0);
    // Takes ownership before the result is tested, so the buffer is released on the failure path
    // too.
    std::unique_ptr<unsigned char, JpegBufferFree> owned(out);
    if (failed != 0 || !out) return std::nullopt;
    return std::vector<std::uint8_t>(out, out + outSize);
}

std::optional<ui::Image> ReceiptPhoto::imageWithContentsOfFile(const std::string& path) {
    const auto contents = fnd::Files::read(path);
    if (!contents) return std::nullopt;
    std::vector<std::uint8_t> bytes(contents->begin(), contents->end());
    // Measured before the bytes are moved into the image, since the vector must not be read after
    // that.
    const auto size = jpegSize(bytes);
    if (!size) return std::nullopt;
    ui::Image image = ui::Image::fromData(std::move(bytes), "image/jpeg");
    image.size = *size;
    return image;
}

bool ReceiptPhoto::writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the stream is tested only afterwards; a write
    // that fails at that point, as on a full disk, then returns false.
    out.close();
    return static_cast<bool>(out);
}

std::string ReceiptPhoto::pathForKey(int key) {
    return fnd::Files::join(Utilities::theReceiptsDir(), fnd::format("%d.jpg", key));
}
