/*
 * Keeps idle curl handles in a list whose lock is held for a push or pop, not while a handle is
 * created or reset.
 */
#include "Platform/foundation/URLConnections.h"

#include <utility>

namespace fnd {

Curl::Easy URLConnections::take() {
    Curl::Easy handle;
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            handle = std::move(idle_.back());
            idle_.pop_back();
        }
    }
    if (!handle) return Curl::easy();
    // Its options go; its open connections stay.
    curl_easy_reset(handle.get());
    return handle;
}

void URLConnections::giveBack(Curl::Easy handle) {
    if (!handle) return;
    std::lock_guard lock(mutex_);
    // A fifth handle is closed as the parameter is destroyed, after the lock goes.
    if (idle_.size() < kKept) idle_.push_back(std::move(handle));
}

}  // namespace fnd
