/*
 * Loads the font table of a resources folder into an ordered list of families and shares one
 * read-only chain per folder for the rest of the process. `of` does the work under a lock: it
 * parses the JSON, drops entries whose family or file names are not plain, and stores the result
 * before handing it out. `pathOf` later joins a kept file name to the chain's folder.
 */
#include "Platform/ui/FontChain.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Value.h"

namespace ui {
namespace {

const char* const kTable = "fonts/fonts.json";

// A file name the table may give: no folder, nothing hidden.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

// A family name as the page's style sheet quotes it.
bool isPlainFamily(const std::string& name) {
    // The empty check is needed because `all_of` is true for an empty range.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-';
    });
}

}  // namespace

std::shared_ptr<const FontChain> FontChain::of(const std::string& resourcesDir) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const FontChain>> loaded;
    // Held during the file read too, so two threads asking for the same folder load it once.
    std::lock_guard lock(mutex);
    auto& chain = loaded[resourcesDir];
    if (chain) return chain;
    auto made = std::make_shared<FontChain>();
    made->dir_ = fnd::Files::join(resourcesDir, "fonts");
    const std::string path = fnd::Files::join(resourcesDir, kTable);
    const auto text = fnd::Files::read(path);
    const auto table = text ? fnd::Value::fromJson(*text) : std::nullopt;
    // The empty chain made here is cached like a full one, so a table that appears later is not
    // picked up.
    if (!table || !(*table)["fonts"].isList()) {
        fnd::logf("Font table missing or unreadable: %@", path);
    } else {
        for (const auto& entry : *(*table)["fonts"].list()) {
            FontFamily f{entry["family"].asString(), entry["regular"].asString(), entry["bold"].asString()};
            if (!isPlainFamily(f.family) || !isPlainFileName(f.regular) || !isPlainFileName(f.bold)) {
                fnd::logf("Font table: an entry is left out (family \"%@\")", f.family);
                continue;
            }
            made->families_.push_back(std::move(f));
        }
    }
    chain = std::move(made);
    return chain;
}

std::string FontChain::pathOf(const std::string& file) const { return fnd::Files::join(dir_, file); }

// The name counts as well as the flag, since `Font::named` leaves `bold` false. The search is
// case-sensitive: "Arial-BoldMT" matches, "Semibold" does not.
bool drawsBold(const Font& font) { return font.bold || font.name.find("Bold") != std::string::npos; }
bool drawsLight(const Font& font) { return font.name.find("Light") != std::string::npos; }

}  // namespace ui
