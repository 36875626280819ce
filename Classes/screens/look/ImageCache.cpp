/*
 * Looks icons up by name, first in a map shared by the whole process and then through ImageLookup,
 * and keeps what it finds. One mutex guards the map.
 */
#include "Classes/screens/look/ImageCache.h"

#include <map>
#include <mutex>

#include "Classes/ledger/core/ImageLookup.h"

namespace {

struct Cache {
    std::mutex mutex;
    std::map<std::string, ui::Image> images;
};

Cache& cache() {
    static Cache c;
    return c;
}

ui::Image screenImage(const FoundImage& found) {
    ui::Image image =
        found.isResource
            ? ui::Image::named(found.name)
            : ui::Image::fromData(std::vector<std::uint8_t>(found.bytes.begin(), found.bytes.end()), found.mimeType);
    // Name and size come from the look-up result, whichever way the picture was made.
    image.name = found.name;
    image.size = {found.width, found.height};
    return image;
}

std::optional<ui::Image> lookUp(const std::string& name, bool asTemplate) {
    Cache& c = cache();
    {
        std::lock_guard lock(c.mutex);
        if (auto it = c.images.find(name); it != c.images.end()) return it->second;
    }
    // The search runs without the lock, so a slow look-up doesn't hold up other callers. A name
    // that isn't found is not remembered and is searched for again next time.
    const auto found = ImageLookup::find(name);
    if (!found) return std::nullopt;
    ui::Image image = screenImage(*found);
    if (asTemplate) image = image.asTemplate();
    std::lock_guard lock(c.mutex);
    // If another thread stored the name meanwhile, emplace keeps that entry and returns it, so
    // callers share one image.
    return c.images.emplace(name, image).first->second;
}

}  // namespace

std::optional<ui::Image> ImageCache::getImage(const std::string& name) { return lookUp(name, false); }

std::optional<ui::Image> ImageCache::getTemplateImage(const std::string& name) { return lookUp(name, true); }

void ImageCache::clearCache() {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    c.images.clear();
}

ui::Image ImageCache::imageWithImage(const ui::Image& image, ui::Size size) {
    ui::Image scaled = image;
    scaled.size = size;
    return scaled;
}
