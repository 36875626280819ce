#pragma once
// The initial data a device sent for its group, held for a short time so that the other devices
// can fetch it. One state per group; a new one replaces the old. All groups' states together stay
// within a total: a state that would pass it is refused. Times come from fnd::Clock.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace relay {

class StateHold {
public:
    struct State {
        std::string text;            // as sent: URL-safe Base64
        std::size_t dataBytes = 0;   // of the data the text stands for
        std::string senderId;        // the device that sent it
        std::int64_t senderSeq = 0;  // the group's latest operation number when it was sent
        double heldAt = 0;
    };

    StateHold(double holdSeconds, std::size_t totalDataBytes)
        : holdSeconds_(holdSeconds), totalDataBytes_(totalDataBytes) {}

    // Holds the state in place of the group's last one; false, holding nothing new, when the
    // states held would pass the total.
    bool put(std::int64_t groupId, State state);
    // The group's state while its hold lasts, else nullptr. The pointer lives until the next call.
    const State* get(std::int64_t groupId);
    void drop(std::int64_t groupId) { states_.erase(groupId); }

private:
    void dropExpired();

    double holdSeconds_;
    std::size_t totalDataBytes_;
    std::map<std::int64_t, State> states_;
};

}  // namespace relay
