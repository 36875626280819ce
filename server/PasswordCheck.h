#pragma once
// The slow half of admitting a request: checking a group password against its stored hash, or
// hashing the password of a new group. A request that needs one is handed to the password pool
// with its work, and handled again with the verdict, so the slow hash never runs on the I/O thread.
#include <cstdint>
#include <optional>
#include <string>

#include "server/PasswordHash.h"

namespace relay {

struct PasswordCheck {
    struct Work {
        std::int64_t groupId = 0;
        std::optional<PasswordHash> stored;  // none: make the hash of a new group
        std::string password;
    };

    struct Verdict {
        std::int64_t groupId = 0;
        std::string salt;         // of the hash it was checked against
        std::string fingerprint;  // of the password under that salt
        bool matches = false;
        std::optional<PasswordHash> made;  // for a new group
    };

    static Verdict run(const Work& work);
};

}  // namespace relay
