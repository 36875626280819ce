#pragma once
// The digest that group creation and joining carry, made by the app and checked by brivane-sync:
// the MD5 digest, as 32 upper-case hexadecimal digits, of the group name, the password, the device
// identifier and a 23-character key that the app and the service share, joined with nothing
// between them. The key is the setting GROUP_DIGEST_KEY (BRIVANE_GROUP_DIGEST_KEY), read here
// for both; both sides must hold the same value.
#include <string>
#include <string_view>

namespace wire {

class GroupDigest {
public:
    static constexpr const char* kSetting = "GROUP_DIGEST_KEY";
    static constexpr const char* kDefaultKey = "BrivaneFamilySync-2026!";

    static std::string key();
    static std::string compute(std::string_view groupName, std::string_view password, std::string_view deviceId,
                               std::string_view key);
    // The digest under the key of the setting.
    static std::string compute(std::string_view groupName, std::string_view password, std::string_view deviceId);
    // Upper- or lower-case hexadecimal digits both match.
    static bool matches(std::string_view digest, std::string_view groupName, std::string_view password,
                        std::string_view deviceId);
};

}  // namespace wire
