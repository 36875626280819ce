/*
 * Writes colours as CSS and gives images made of bytes a short name by which the renderer can
 * fetch them. `imageRef` registers the bytes in a process-wide store and `imageBlob` resolves the
 * name, both under the store's mutex. The store holds weak references, so a name works only while
 * something else still owns the bytes.
 */
#include "Platform/ui/Geometry.h"

#include <algorithm>
#include <cmath>

#include "Platform/foundation/Format.h"

namespace ui {

std::string Color::css() const {
    // Clamped before scaling, so out-of-range values cannot leave 0 to 255; 0.5 gives 127.5,
    // rounded to 128.
    auto channel = [](double v) { return static_cast<long long>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return fnd::format("rgba(%d,%d,%d,%.3f)", channel(red), channel(green), channel(blue), std::clamp(alpha, 0.0, 1.0));
}

}  // namespace ui

#include <map>
#include <mutex>

namespace ui {

namespace {
struct BlobStore {
    std::mutex mutex;
    // Keyed by the buffer's address, so copies of an Image that share their bytes share one name.
    std::map<const void*, std::string> refs;
    std::map<std::string, std::pair<std::string, std::weak_ptr<const std::vector<std::uint8_t>>>> blobs;
    std::uint64_t next = 0;
};
BlobStore& blobStore() {
    static BlobStore store;
    return store;
}
}  // namespace

std::string imageRef(const Image& image) {
    if (!image.data) return image.name;
    auto& s = blobStore();
    std::lock_guard lock(s.mutex);
    auto it = s.refs.find(image.data.get());
    if (it != s.refs.end()) {
        auto& entry = s.blobs[it->second];
        // A known address is not enough: the name is reused only while the bytes it was given for
        // are alive.
        if (!entry.second.expired()) return it->second;
    }
    // Forget blobs whose bytes are gone before adding another.
    for (auto b = s.blobs.begin(); b != s.blobs.end();) {
        if (b->second.second.expired()) {
            for (auto r = s.refs.begin(); r != s.refs.end();)
                r = r->second == b->first ? s.refs.erase(r) : std::next(r);
            b = s.blobs.erase(b);
        } else {
            ++b;
        }
    }
    // Numbers only count up, so a forgotten name does not come to mean another image.
    const std::string ref = "blob:" + std::to_string(++s.next);
    s.refs[image.data.get()] = ref;
    s.blobs[ref] = {image.mimeType.empty() ? "application/octet-stream" : image.mimeType, image.data};
    return ref;
}

std::optional<std::pair<std::string, std::shared_ptr<const std::vector<std::uint8_t>>>> imageBlob(
    const std::string& ref) {
    auto& s = blobStore();
    std::lock_guard lock(s.mutex);
    auto it = s.blobs.find(ref);
    if (it == s.blobs.end()) return std::nullopt;
    // The strong reference keeps the bytes alive for the caller after the lock is released.
    auto data = it->second.second.lock();
    if (!data) return std::nullopt;
    return std::make_pair(it->second.first, data);
}

}  // namespace ui
