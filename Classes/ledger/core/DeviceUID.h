#pragma once
// A stable device identifier that survives a removal of the app's data: kept both in the keychain
// (account = service = the key) and in the user defaults, each filled from the other when empty.
#include <optional>
#include <string>

#include "Platform/foundation/Value.h"

class DeviceUID {
public:
    static constexpr const char* kKey = "deviceUID";

    // The identifier under "deviceUID", made and stored on first use.
    static std::string uid();

    explicit DeviceUID(std::string key);  // initWithKey:
    const std::string& uidKey() const noexcept { return uidKey_; }
    // The identifier: the keychain's, else the user defaults', else a new one; then saved where
    // it is missing.
    std::string identifier();
    void save();

    static fnd::Value keychainItemForKey(const std::string& key, const std::string& service);
    static int setValue(const std::string& value, const std::string& keychainKey, const std::string& service);
    static std::optional<std::string> valueForKeychainKey(const std::string& key, const std::string& service);
    static bool setValue(const std::string& value, const std::string& userDefaultsKey);
    static std::optional<std::string> valueForUserDefaultsKey(const std::string& key);
    // A new random (version 4) UUID in upper-case text.
    static std::string randomUUID();
    // A new UUID whose first 48 bits are the milliseconds of the Unix time (version 7), never less
    // than the last one made: a process's UUIDs sort in the order they were made, as far as the
    // millisecond, so that indexes over them grow at their end.
    static std::string orderedUUID();

private:
    std::string uidKey_;
    std::string uid_;
};
