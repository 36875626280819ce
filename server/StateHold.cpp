/*
 * Keeps one timed state per group in a map; there is no timer, so expired states are swept at each
 * put and get.
 */
#include "server/StateHold.h"

#include "Platform/foundation/Clock.h"

namespace relay {

void StateHold::dropExpired() {
    const double now = fnd::Clock::now();
    std::erase_if(states_, [&](const auto& entry) { return now - entry.second.heldAt > holdSeconds_; });
}

bool StateHold::put(std::int64_t groupId, State state) {
    dropExpired();
    std::size_t others = 0;
    for (const auto& [id, held] : states_) {
        // The group's own old state is about to be replaced and does not count: with a total of
        // 100, 60 held by others and 30 by this group, a new state of 40 fits.
        if (id != groupId) others += held.dataBytes;
    }
    if (others + state.dataBytes > totalDataBytes_) return false;
    state.heldAt = fnd::Clock::now();
    states_[groupId] = std::move(state);
    return true;
}

const StateHold::State* StateHold::get(std::int64_t groupId) {
    dropExpired();
    const auto it = states_.find(groupId);
    return it == states_.end() ? nullptr : &it->second;
}

}  // namespace relay
