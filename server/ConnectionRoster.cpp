/*
 * Keeps an entry for each connection id under one mutex and picks which connection gives way.
 * Admission inserts first and evicts second, so the newcomer competes with the rest. Stage and
 * last progress decide the choice, and the chosen entry leaves the map at once. Its member is
 * handed back as an owning pointer, so the caller can evict it after the lock is released.
 */
#include "server/ConnectionRoster.h"

#include <sys/resource.h>

#include <algorithm>
#include <string>

namespace relay {
namespace {

// Descriptors kept for everything but connections: standard streams, the listener, the store and
// its log, the event loop's own, a rates or site-data file being read.
constexpr std::size_t kReservedDescriptors = 32;
constexpr std::size_t kFewestConnections = 8;
constexpr std::size_t kMostConnections = 1u << 20;

}  // namespace

std::shared_ptr<ConnectionRoster::Member> ConnectionRoster::admit(Id id, std::weak_ptr<Member> member,
                                                                  Clock::time_point now, Stage stage) {
    std::lock_guard lock(mutex_);
    entries_[id] = Entry{std::move(member), stage, now};
    if (entries_.size() <= limit_) return nullptr;
    crowded_.write("Connections at their bound of " + std::to_string(limit_) +
                   ": the one that made the least progress is closed to make room");
    return takeStalestLocked();
}

void ConnectionRoster::progressed(Id id, Stage stage, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    // Late progress does not bring back a connection that was taken out; it has to be admitted
    // again.
    if (found == entries_.end()) return;
    found->second.stage = stage;
    found->second.lastProgress = now;
}

void ConnectionRoster::left(Id id) {
    std::lock_guard lock(mutex_);
    entries_.erase(id);
}

std::shared_ptr<ConnectionRoster::Member> ConnectionRoster::takeStalest() {
    std::lock_guard lock(mutex_);
    return takeStalestLocked();
}

std::size_t ConnectionRoster::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::shared_ptr<ConnectionRoster::Member> ConnectionRoster::takeStalestLocked() {
    auto stalest = entries_.end();
    // Waiting connections before event streams; within each, the longest without progress.
    const auto rank = [](const Entry& e) { return e.stage == Stage::Waiting ? 0 : 1; };
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->second.stage == Stage::Answering) continue;
        // With a stream idle since 10 s and waiting connections idle since 40 s and 50 s, the one
        // from 40 s goes: stage outranks age.
        if (stalest == entries_.end() || rank(it->second) < rank(stalest->second) ||
            (rank(it->second) == rank(stalest->second) && it->second.lastProgress < stalest->second.lastProgress))
            stalest = it;
    }
    if (stalest == entries_.end()) return nullptr;
    // A member already destroyed still loses its entry, and the caller gets nullptr.
    auto member = stalest->second.member.lock();
    entries_.erase(stalest);
    return member;
}

std::size_t ConnectionRoster::limitForDescriptors() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kMostConnections;
    const auto available = static_cast<std::size_t>(limit.rlim_cur);
    // The comparison keeps the unsigned subtraction from wrapping: a limit of 256 gives 224, one
    // of 20 gives 0, raised to 8.
    return std::clamp(available > kReservedDescriptors ? available - kReservedDescriptors : 0, kFewestConnections,
                      kMostConnections);
}

}  // namespace relay
