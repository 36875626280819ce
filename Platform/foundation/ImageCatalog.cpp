/*
 * Turns the image table of a resources folder into a lookup from image name to SVG file. load
 * parses the JSON and sends each entry through entryOf, which checks icon and colour before
 * stagedFile builds the path. of keeps one catalogue per folder behind a mutex, and shared asks it
 * for the app's folder. The SVG files themselves are not opened here; svgSize works on text its
 * caller has read.
 */
#include "Platform/foundation/ImageCatalog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <regex>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Value.h"

namespace fnd {
namespace {

const char* const kTable = "images/image-map.json";

bool isColour(std::string_view c) {
    return c.size() == 7 && c[0] == '#' &&
           std::all_of(c.begin() + 1, c.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); });
}

// Icon names are file names of the icon set: lower-case words joined by hyphens.
bool isIconName(std::string_view icon) {
    // all_of is true for an empty range, hence the separate test. With no dot or slash allowed, an
    // icon name cannot lead the path out of the icons folder.
    return !icon.empty() && std::all_of(icon.begin(), icon.end(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-';
    });
}

std::optional<CatalogImage> entryOf(const std::string& name, const Value& entry, const std::string& defaultColour) {
    const std::string icon = entry["icon"].asString();
    // An entry's own colour wins even when it is malformed: the entry is then left out, not drawn
    // in the default colour.
    const std::string colour = entry.contains("color") ? entry["color"].asString() : defaultColour;
    if (!isIconName(icon) || !isColour(colour)) {
        logf("Image table: %@ is left out (icon \"%@\", colour \"%@\")", name, icon, colour);
        return std::nullopt;
    }
    return CatalogImage{ImageCatalog::stagedFile(icon, colour), entry["template"].asBool()};
}

}  // namespace

ImageCatalog ImageCatalog::load(const std::string& resourcesDir) {
    ImageCatalog catalog;
    const std::string path = Files::join(resourcesDir, kTable);
    const auto text = Files::read(path);
    const auto table = text ? Value::fromJson(*text) : std::nullopt;
    if (!table || !(*table)["images"].isDict()) {
        logf("Image table missing or unreadable: %@", path);
        return catalog;
    }
    const std::string defaultColour = (*table)["color"].asString();
    for (const auto& [name, entry] : *(*table)["images"].dict())
        if (auto image = entryOf(name, entry, defaultColour)) catalog.images_.emplace(name, std::move(*image));
    return catalog;
}

std::shared_ptr<const ImageCatalog> ImageCatalog::of(const std::string& resourcesDir) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const ImageCatalog>> loaded;
    // Held while the table loads, so threads asking for the same folder at once read it a single
    // time.
    std::lock_guard lock(mutex);
    auto& catalog = loaded[resourcesDir];
    // An empty catalogue from a failed load is kept as well, so a table that appears later is not
    // picked up by this process.
    if (!catalog) catalog = std::make_shared<const ImageCatalog>(load(resourcesDir));
    return catalog;
}

std::shared_ptr<const ImageCatalog> ImageCatalog::shared() { return of(Files::resourcesDir()); }

std::optional<CatalogImage> ImageCatalog::find(std::string_view name) const {
    if (auto it = images_.find(name); it != images_.end()) return it->second;
    // Only a name without any dot gets the second try: "menu" is looked up as "menu.png",
    // "menu.jpg" is not.
    if (!name.empty() && name.find('.') == std::string_view::npos) {
        if (auto it = images_.find(std::string(name) + ".png"); it != images_.end()) return it->second;
    }
    return std::nullopt;
}

std::vector<std::string> ImageCatalog::names() const {
    std::vector<std::string> out;
    out.reserve(images_.size());
    for (const auto& [name, image] : images_) out.push_back(name);
    return out;
}

// The colour is lower-cased and loses its "#", so "wallet" with "#34AADC" gives
// images/icons/wallet.34aadc.svg.
std::string ImageCatalog::stagedFile(std::string_view icon, std::string_view color) {
    std::string hex(color.substr(color.empty() || color[0] != '#' ? 0 : 1));
    for (auto& ch : hex) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return "images/icons/" + std::string(icon) + "." + hex + ".svg";
}

std::optional<std::pair<double, double>> ImageCatalog::svgSize(std::string_view svg) {
    static const std::regex root(R"(<svg[\s>])");
    // The leading \s keeps "stroke-width" from matching. Only plain or px numbers are taken, so a
    // width of "100%" gives no size.
    static const std::regex width(R"(\swidth\s*=\s*["']([0-9.]+)(px)?["'])");
    static const std::regex height(R"(\sheight\s*=\s*["']([0-9.]+)(px)?["'])");
    std::cmatch at;
    if (!std::regex_search(svg.data(), svg.data() + svg.size(), at, root)) return std::nullopt;
    const char* start = svg.data() + at.position(0);
    // The search ends with the root tag, so the width of a child element is not taken for the
    // document's.
    const char* end = std::find(start, svg.data() + svg.size(), '>');
    std::cmatch w, h;
    if (!std::regex_search(start, end, w, width) || !std::regex_search(start, end, h, height)) return std::nullopt;
    return std::make_pair(std::strtod(w[1].str().c_str(), nullptr), std::strtod(h[1].str().c_str(), nullptr));
}

}  // namespace fnd
