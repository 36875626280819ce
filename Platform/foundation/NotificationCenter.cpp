#include "Platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <new>

namespace fnd {

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: objects sign off from it in their destructors, and some of those run among
    // the exit handlers, in an order no static here could keep up with.
    alignas(NotificationCenter) static unsigned char storage[sizeof(NotificationCenter)];
    static NotificationCenter* const center = ::new (storage) NotificationCenter;
    return *center;
}

void NotificationCenter::addObserver(const void* observer, const std::string& name, std::function<void()> handler) {
    observations_.push_back({observer, name, std::move(handler), nextId_++});
}

void NotificationCenter::removeObserver(const void* observer) {
    std::erase_if(observations_, [&](const Observation& o) { return o.observer == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
    std::erase_if(observations_, [&](const Observation& o) { return o.observer == observer && o.name == name; });
}

void NotificationCenter::post(const std::string& name) {
    // Observers may add or remove observations while they run: take the ids first and look each
    // one up again before calling it.
    std::vector<std::uint64_t> due;
    for (const auto& o : observations_)
        if (o.name == name) due.push_back(o.id);
    for (std::uint64_t id : due) {
        auto it = std::find_if(observations_.begin(), observations_.end(), [&](const auto& o) { return o.id == id; });
        if (it == observations_.end()) continue;
        auto handler = it->handler;  // the observation may go while its handler runs
        handler();
    }
}

bool NotificationCenter::isObserving(const void* observer, const std::string& name) const {
    return std::any_of(observations_.begin(), observations_.end(),
                       [&](const auto& o) { return o.observer == observer && o.name == name; });
}

void NotificationCenter::reset() { observations_.clear(); }

}  // namespace fnd
