#pragma once
// The app's user defaults: a small dictionary kept with the app's data (a hidden JSON file in the
// Documents folder), so it goes when the app's data goes. Every write reaches the disk at once.
#include <string>

#include "Platform/foundation/Value.h"

namespace fnd {

class UserDefaults {
public:
    // Null when the key is absent.
    static Value valueForKey(const std::string& key);
    // Answers whether the defaults were written to disk.
    static bool setValue(const std::string& key, const Value& value);
    static bool removeValueForKey(const std::string& key);
    static std::string file();
};

}  // namespace fnd
