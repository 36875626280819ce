#pragma once
// The service's open connections, bounded so that it never runs out of descriptors: when a new
// connection would pass the bound, the one that made the least progress for the longest makes
// room. A connection waiting for (or reading) a request counts from its last finished step (its
// arrival, its last reply); one whose request is being answered is never chosen; event streams,
// which wait by design, go only when no waiting connection is left. So strangers that send nothing,
// or a byte now and then, are closed before a device's request that arrived after them. A member
// chosen to go may still stay (its client's request came in the meantime): it joins again.
// Safe to use from every connection's strand.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "Platform/foundation/OccasionalLog.h"

namespace relay {

class ConnectionRoster {
public:
    using Clock = std::chrono::steady_clock;
    using Id = std::uint64_t;

    class Member {
    public:
        virtual ~Member() = default;
        // Ends the connection, or joins again when it turns out no stranger; called outside the
        // roster's lock, from any thread.
        virtual void evict() = 0;
    };

    enum class Stage {
        Waiting,    // for a request, or reading one
        Answering,  // its request is with the service
        Streaming,  // an event stream
    };

    explicit ConnectionRoster(std::size_t limit) : limit_(limit), crowded_(std::chrono::minutes(1)) {}

    // Takes a connection in, new or back after it was chosen to make room but showed it is no
    // stranger; answers the one to close when the roster was full (maybe the newcomer itself, when
    // every other connection is being answered), else nullptr.
    std::shared_ptr<Member> admit(Id id, std::weak_ptr<Member> member, Clock::time_point now,
                                  Stage stage = Stage::Waiting);
    // The connection finished a step (a request read, a reply or an event written).
    void progressed(Id id, Stage stage, Clock::time_point now);
    void left(Id id);
    // Takes out the connection that made the least progress, for a caller that needs a descriptor
    // at once; nullptr when none may go.
    std::shared_ptr<Member> takeStalest();

    std::size_t size() const;
    std::size_t limit() const noexcept { return limit_; }

    // The bound that fits the process's descriptor limit, leaving room for the store, the
    // listener and the files the service reads.
    static std::size_t limitForDescriptors();

private:
    struct Entry {
        std::weak_ptr<Member> member;
        Stage stage = Stage::Waiting;
        Clock::time_point lastProgress;
    };

    std::shared_ptr<Member> takeStalestLocked();

    mutable std::mutex mutex_;
    std::size_t limit_;
    std::map<Id, Entry> entries_;
    fnd::OccasionalLog crowded_;
};

}  // namespace relay
