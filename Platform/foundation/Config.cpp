/*
 * Looks a setting up in the environment on each call and then in a file parsed once and kept. The
 * path and the parsed values share one mutex-guarded state; the path is worked out at first need,
 * and setFile replaces it and drops the values so that the next look-up that gets past the
 * environment reads again.
 */
#include "Platform/foundation/Config.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include "Platform/foundation/Files.h"

namespace fnd {
namespace {

struct State {
    std::mutex mutex;
    std::string path;
    std::optional<std::map<std::string, std::string>> values;
};

State& state() {
    static State s;
    return s;
}

std::string envOr(const char* name, const std::string& fallback) {
    // A variable set to an empty string counts as unset.
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string defaultPath() {
    std::string explicitPath = envOr("BRIVANE_CONFIG", "");
    if (!explicitPath.empty()) return explicitPath;
    std::string base = envOr("XDG_CONFIG_HOME", "");
    if (base.empty()) base = Files::join(envOr("HOME", "."), ".config");
    return Files::join(Files::join(base, "brivane"), "brivane.conf");
}

std::string trim(const std::string& s) {
    // The carriage return is trimmed so that files with CRLF line ends parse alike.
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

std::map<std::string, std::string> parse(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string content = trim(line);
        if (content.empty() || content[0] == '#') continue;
        const auto eq = content.find('=');
        if (eq == std::string::npos) continue;
        // Only the first '=' splits, so "A = b=c" stores "b=c" under A; a repeated name keeps its
        // last value.
        values[trim(content.substr(0, eq))] = trim(content.substr(eq + 1));
    }
    return values;
}

}  // namespace

std::string Config::get(std::string_view name, std::string_view fallback) {
    const std::string envName = "BRIVANE_" + std::string(name);
    if (const char* v = std::getenv(envName.c_str()); v && *v) return v;
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.values) {
        if (s.path.empty()) s.path = defaultPath();
        // A read that yields nothing becomes an empty map, so the file is not tried again until
        // setFile.
        s.values = parse(Files::read(s.path).value_or(""));
    }
    const auto it = s.values->find(std::string(name));
    return it != s.values->end() ? it->second : std::string(fallback);
}

void Config::setFile(const std::string& path) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.path = path;
    s.values.reset();
}

std::string Config::file() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.path.empty()) s.path = defaultPath();
    return s.path;
}

}  // namespace fnd
