/*
 * Each call reads the whole JSON file afresh and each change writes the whole dictionary back, so
 * no values are cached between calls. One mutex covers the full read, change and write, which
 * keeps two threads from losing each other's keys.
 */
#include "Platform/foundation/UserDefaults.h"

#include <mutex>

#include "Platform/foundation/Files.h"

namespace fnd {
namespace {

std::mutex& defaultsMutex() {
    static std::mutex m;
    return m;
}

// Takes no lock itself: callers already hold the non-recursive mutex. A missing file, bad JSON or
// a top level that isn't a dictionary gives an empty dictionary.
ValueDict load() {
    auto text = Files::read(UserDefaults::file());
    if (!text) return {};
    auto value = Value::fromJson(*text);
    if (!value || !value->dict()) return {};
    return *value->dict();
}

bool save(ValueDict values) { return Files::writeAtomically(UserDefaults::file(), Value(std::move(values)).toJson()); }

}  // namespace

std::string UserDefaults::file() { return Files::documentsPath(".UserDefaults.json"); }

Value UserDefaults::valueForKey(const std::string& key) {
    std::lock_guard lock(defaultsMutex());
    const ValueDict values = load();
    const auto it = values.find(key);
    return it != values.end() ? it->second : Value();
}

bool UserDefaults::setValue(const std::string& key, const Value& value) {
    std::lock_guard lock(defaultsMutex());
    ValueDict values = load();
    values[key] = value;
    return save(std::move(values));
}

bool UserDefaults::removeValueForKey(const std::string& key) {
    std::lock_guard lock(defaultsMutex());
    ValueDict values = load();
    values.erase(key);
    return save(std::move(values));
}

}  // namespace fnd
