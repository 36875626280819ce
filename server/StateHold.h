#pragma once
// The initial data a device sent for its group, held for a short time so that the other devices
// can fetch it. One state per group; a new one replaces the old. Times come from fnd::Clock.
#include <cstdint>
#include <map>
#include <string>

namespace relay {

class StateHold {
public:
    struct State {
        std::string text;            // as sent: URL-safe Base64
        std::string senderId;        // the device that sent it
        std::int64_t senderSeq = 0;  // the group's latest operation number when it was sent
        double heldAt = 0;
    };

    explicit StateHold(double holdSeconds) : holdSeconds_(holdSeconds) {}

    void put(std::int64_t groupId, State state);
    // The group's state while its hold lasts, else nullptr. The pointer lives until the next call.
    const State* get(std::int64_t groupId);
    void drop(std::int64_t groupId) { states_.erase(groupId); }

private:
    void dropExpired();

    double holdSeconds_;
    std::map<std::int64_t, State> states_;
};

}  // namespace relay
