#pragma once
// Password tries per key (a group, an address), as a bucket that refills at a steady rate: a key
// may try `burst` times at once, then once every `refillSeconds`. A try is taken before the slow
// check and given back when the password was right, so only wrong passwords use the allowance.
// Times come from fnd::Clock. Not thread-safe.
#include <cstddef>
#include <string>
#include <unordered_map>

namespace relay {

class AttemptLimiter {
public:
    AttemptLimiter(double burst, double refillSeconds) : burst_(burst), refillSeconds_(refillSeconds) {}

    // 0 when the key may try now (the try is counted); else the seconds until it may.
    double take(const std::string& key);
    void giveBack(const std::string& key);
    // Keys with tries counted against them (for tests).
    std::size_t size() const noexcept { return buckets_.size(); }

private:
    struct Bucket {
        double tries = 0;  // left, as of `at`
        double at = 0;
    };
    double refilled(const Bucket& bucket, double now) const;
    void forgetFull(double now);

    double burst_;
    double refillSeconds_;
    std::unordered_map<std::string, Bucket> buckets_;
    std::size_t takesSinceSweep_ = 0;
};

}  // namespace relay
