#include "server/StateHold.h"

#include "Platform/foundation/Clock.h"

namespace relay {

void StateHold::dropExpired() {
    const double now = fnd::Clock::now();
    std::erase_if(states_, [&](const auto& entry) { return now - entry.second.heldAt > holdSeconds_; });
}

void StateHold::put(std::int64_t groupId, State state) {
    dropExpired();
    state.heldAt = fnd::Clock::now();
    states_[groupId] = std::move(state);
}

const StateHold::State* StateHold::get(std::int64_t groupId) {
    dropExpired();
    const auto it = states_.find(groupId);
    return it == states_.end() ? nullptr : &it->second;
}

}  // namespace relay
