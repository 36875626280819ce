#pragma once
// A group password as the service keeps it: a random salt and the PBKDF2-HMAC-SHA256 hash of the
// password under that salt. The password itself is never stored.
#include <string>
#include <string_view>

namespace relay {

struct PasswordHash {
    static constexpr int kRounds = 100000;

    std::string salt;  // raw bytes
    std::string hash;  // raw bytes
    int rounds = kRounds;

    static PasswordHash make(std::string_view password);
    // Compares in constant time.
    bool matches(std::string_view password) const;
    // A fast fingerprint of a password under this salt, for remembering a password already checked.
    std::string fingerprint(std::string_view password) const;
};

}  // namespace relay
