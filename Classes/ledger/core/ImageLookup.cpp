/*
 * Turns an image name into a FoundImage by trying up to three places in turn. Each try goes
 * through found, which reads the file, takes the type from the name and the size from the bytes. A
 * missing, empty or unreadable file passes the search on to the next place.
 */
#include "Classes/ledger/core/ImageLookup.h"

#include <cctype>
#include <cstdint>

#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/ImageCatalog.h"
#include "Platform/foundation/Log.h"

namespace {

std::string mimeTypeOf(const std::string& name) {
    const auto dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    // The cast is needed because std::tolower is undefined for negative values other than EOF,
    // which a plain char of non-ASCII text can hold.
    for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "gif") return "image/gif";
    if (ext == "svg") return "image/svg+xml";
    return "application/octet-stream";
}

// The caller must make sure that four bytes follow from at. Going through uint8_t keeps high bytes
// from being sign-extended; 00 00 01 2C gives 300.
std::uint32_t bigEndian32(const std::string& b, size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

void readSize(const std::string& bytes, FoundImage& image) {
    static const std::string signature = "\x89PNG\r\n\x1a\n";
    // A PNG opens with its 8-byte signature and the first chunk's length and type, 4 bytes each,
    // so the width sits at 16, the height at 20, and 24 bytes hold both.
    if (bytes.size() >= 24 && bytes.compare(0, signature.size(), signature) == 0) {
        image.width = bigEndian32(bytes, 16);
        image.height = bigEndian32(bytes, 20);
    } else if (const auto svg = fnd::ImageCatalog::svgSize(bytes)) {
        image.width = svg->first;
        image.height = svg->second;
    }
}

std::optional<std::string> readFile(const std::string& path) {
    if (!fnd::Files::exists(path) || fnd::Files::isDirectory(path)) return std::nullopt;
    auto bytes = fnd::Files::read(path);
    if (!bytes || bytes->empty()) return std::nullopt;
    return bytes;
}

std::optional<FoundImage> found(const std::string& name, const std::string& path, bool isResource) {
    auto bytes = readFile(path);
    if (!bytes) return std::nullopt;
    FoundImage image{name, isResource, {}, mimeTypeOf(name)};
    // Must run before the bytes are moved into the image.
    readSize(*bytes, image);
    if (!isResource) image.bytes = std::move(*bytes);
    return image;
}

}  // namespace

std::optional<FoundImage> ImageLookup::find(const std::string& name) {
    const bool plainName = name.find('/') == std::string::npos && name != "." && name != "..";
    std::optional<FoundImage> image;
    if (const auto icon = plainName ? fnd::ImageCatalog::shared()->find(name) : std::nullopt)
        image = found(name, fnd::Files::resourcePath(icon->file), true);
    if (!image && !name.empty() && plainName) image = found(name, fnd::Files::resourcePath("images/" + name), true);
    // Tried last, so a user icon can't take the place of an app image with the same name.
    if (!image && plainName) image = found(name, fnd::Files::join(Utilities::theIconsDir(), name), false);
    if (!image) fnd::logf("Invalid image requested: %@", name);
    return image;
}
