#pragma once
// Localised texts looked up by their English wording.
#include <string>
#include <string_view>

namespace fnd {

class Localize {
public:
    // The text for the English wording in the current language; the wording itself when untranslated.
    static std::string lookup(std::string_view english);
    // Loads a strings table ("English" = "Translation"; lines) for the current language.
    static bool loadTable(const std::string& path);
    static void clear();
    // The device's locale ("en_US"): ICU's default, which the environment (LANG, LC_ALL) sets. Dates,
    // weekday and month names and the order of names follow it; money follows the home currency's.
    static std::string deviceLocale();
};

}  // namespace fnd

inline std::string L(std::string_view english) { return fnd::Localize::lookup(english); }
