/*
 * Finds images by file name and keeps them in a process-wide map until clearCache. lookUp tries
 * the map, then the app's resources, then the user's icon folder, so a resource hides an icon of
 * the same name. The lock guards the map alone and is not held while files are read.
 */
#include "Classes/core/ImageCache.h"

#include <cctype>
#include <map>
#include <mutex>

#include "Classes/core/Utilities.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Log.h"

namespace {

struct Cache {
    std::mutex mutex;
    std::map<std::string, ui::Image> images;
};

Cache& cache() {
    static Cache c;
    return c;
}

std::string mimeTypeOf(const std::string& name) {
    const auto dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    // tolower is undefined for negative values, so the character passes through unsigned char
    // first.
    for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "gif") return "image/gif";
    if (ext == "svg") return "image/svg+xml";
    return "application/octet-stream";
}

// The caller must have four bytes from this position on. The uint8_t step keeps bytes above 127
// from being sign-extended.
std::uint32_t bigEndian32(const std::string& b, size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

// The pixel size of a PNG (from its header); other kinds keep a zero size and draw at their own.
ui::Size sizeOf(const std::string& bytes) {
    static const std::string signature = "\x89PNG\r\n\x1a\n";
    // After the 8-byte signature come the first chunk's length and type, 4 bytes each, so the
    // width starts at byte 16 and the height at 20.
    if (bytes.size() >= 24 && bytes.compare(0, signature.size(), signature) == 0)
        return {static_cast<double>(bigEndian32(bytes, 16)), static_cast<double>(bigEndian32(bytes, 20))};
    return {};
}

std::optional<std::string> readFile(const std::string& path) {
    if (!fnd::Files::exists(path) || fnd::Files::isDirectory(path)) return std::nullopt;
    auto bytes = fnd::Files::read(path);
    // An empty file counts as missing, so lookUp goes on to the next place.
    if (!bytes || bytes->empty()) return std::nullopt;
    return bytes;
}

// A resource image travels by name (the screen server finds it among the resources).
std::optional<ui::Image> resourceImage(const std::string& name) {
    auto bytes = readFile(fnd::Files::resourcePath("images/" + name));
    if (!bytes) return std::nullopt;
    ui::Image image = ui::Image::named(name);
    image.size = sizeOf(*bytes);
    return image;
}

// A user icon travels as its bytes.
std::optional<ui::Image> userIcon(const std::string& name) {
    auto bytes = readFile(fnd::Files::join(Utilities::theIconsDir(), name));
    if (!bytes) return std::nullopt;
    ui::Image image = ui::Image::fromData(std::vector<std::uint8_t>(bytes->begin(), bytes->end()), mimeTypeOf(name));
    image.name = name;
    image.size = sizeOf(*bytes);
    return image;
}

std::optional<ui::Image> lookUp(const std::string& name, bool asTemplate) {
    Cache& c = cache();
    {
        std::lock_guard lock(c.mutex);
        if (auto it = c.images.find(name); it != c.images.end()) return it->second;
    }
    // A name never leaves its folder.
    const bool plainName = name.find('/') == std::string::npos && name != "." && name != "..";
    std::optional<ui::Image> image;
    if (!name.empty() && plainName) image = resourceImage(name);
    if (!image && plainName) image = userIcon(name);
    if (!image) {
        // A miss is not remembered, so an icon added later is found at the next request.
        fnd::logf("Invalid image requested: %@", name);
        return std::nullopt;
    }
    if (asTemplate) image = image->asTemplate();
    std::lock_guard lock(c.mutex);
    // Another thread may have stored the same name during the file read; emplace keeps that entry,
    // and it is the one returned.
    return c.images.emplace(name, *image).first->second;
}

}  // namespace

std::optional<ui::Image> ImageCache::getImage(const std::string& name) { return lookUp(name, false); }

std::optional<ui::Image> ImageCache::getTemplateImage(const std::string& name) { return lookUp(name, true); }

void ImageCache::clearCache() {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    // Images handed out earlier are copies and do not change.
    c.images.clear();
}

ui::Image ImageCache::imageWithImage(const ui::Image& image, ui::Size size) {
    // Sets a new size on a copy; the image data is not resampled.
    ui::Image scaled = image;
    scaled.size = size;
    return scaled;
}
