/*
 * Keeps one process-wide map from English wording to translation, behind a mutex that lookup, load
 * and clear all take. Loading adds to the map, so entries of an earlier table stay until clear()
 * and a repeated key takes the newer text.
 */
#include "Platform/foundation/Localize.h"

#include <unicode/locid.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace fnd {
namespace {
struct Table {
    std::mutex mutex;
    std::unordered_map<std::string, std::string> entries;
};
Table& table() {
    static Table t;
    return t;
}

// Reads one double-quoted string with backslash escapes starting at s[i] == '"'.
bool readQuoted(const std::string& s, size_t& i, std::string& out) {
    if (i >= s.size() || s[i] != '"') return false;
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            // Any other escaped character stands for itself, so \" puts a quote in the text
            // without ending it.
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else if (s[i] == '"') {
            ++i;
            return true;
        } else {
            out += s[i];
        }
    }
    return false;
}
}  // namespace

std::string Localize::lookup(std::string_view english) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find(std::string(english));
    return it == t.entries.end() ? std::string(english) : it->second;
}

bool Localize::loadTable(const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string s = buf.str();
    auto& t = table();
    std::lock_guard lock(t.mutex);
    // Each round reads one entry, and readQuoted moves the index past the closing quote. For "Yes"
    // = "Ja"; q goes from 0 to 5, q2 from 8 to 12, and i becomes 13. A broken entry ends the loop,
    // keeping those before it.
    for (size_t i = 0; i < s.size();) {
        size_t q = s.find('"', i);
        if (q == std::string::npos) break;
        std::string key, value;
        if (!readQuoted(s, q, key)) break;
        size_t eq = s.find('=', q);
        size_t q2 = eq == std::string::npos ? eq : s.find('"', eq);
        if (q2 == std::string::npos || !readQuoted(s, q2, value)) break;
        t.entries[key] = value;
        size_t semi = s.find(';', q2);
        i = semi == std::string::npos ? s.size() : semi + 1;
    }
    return true;
}

void Localize::clear() {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    t.entries.clear();
}

std::string Localize::deviceLocale() { return icu::Locale::getDefault().getName(); }

}  // namespace fnd
