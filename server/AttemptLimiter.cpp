#include "server/AttemptLimiter.h"

#include <algorithm>

#include "Platform/foundation/Clock.h"

namespace relay {
namespace {

// Buckets that have filled up again say nothing: they are swept out now and then, so that
// addresses seen once do not pile up.
constexpr std::size_t kSweepEvery = 1024;

}  // namespace

double AttemptLimiter::refilled(const Bucket& bucket, double now) const {
    return std::min(burst_, bucket.tries + std::max(0.0, now - bucket.at) / refillSeconds_);
}

double AttemptLimiter::take(const std::string& key) {
    const double now = fnd::Clock::now();
    if (++takesSinceSweep_ >= kSweepEvery) forgetFull(now);
    const auto [it, added] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& bucket = it->second;
    bucket.tries = refilled(bucket, now);
    bucket.at = now;
    if (bucket.tries >= 1) {
        bucket.tries -= 1;
        return 0;
    }
    return (1 - bucket.tries) * refillSeconds_;
}

void AttemptLimiter::giveBack(const std::string& key) {
    const auto it = buckets_.find(key);
    if (it == buckets_.end()) return;
    it->second.tries = std::min(burst_, it->second.tries + 1);
    if (it->second.tries >= burst_) buckets_.erase(it);
}

void AttemptLimiter::forgetFull(double now) {
    takesSinceSweep_ = 0;
    std::erase_if(buckets_, [&](const auto& entry) { return refilled(entry.second, now) >= burst_; });
}

}  // namespace relay
