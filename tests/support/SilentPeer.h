#pragma once
// A peer on loopback that takes a connection and never answers it, as a service that hangs does.
// It tells when the first connection came and when the other side closed it.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>

#include "support/LoopbackListener.h"

namespace testenv {

class SilentPeer {
public:
    SilentPeer()
        : listener_([this](int fd) {
              const bool first = !taken_.exchange(true);
              if (first) accepted_.set_value();
              char buffer[512];
              while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
              }
              ::close(fd);
              if (first) closed_.set_value();
          }) {}

    std::string url() const { return "http://127.0.0.1:" + std::to_string(listener_.port()); }
    // Whether the first connection came, or was closed by the other side, within `guard`.
    bool accepted(std::chrono::seconds guard) { return acceptedF_.wait_for(guard) == std::future_status::ready; }
    bool closed(std::chrono::seconds guard) { return closedF_.wait_for(guard) == std::future_status::ready; }

private:
    std::atomic<bool> taken_ = false;
    std::promise<void> accepted_, closed_;
    std::future<void> acceptedF_ = accepted_.get_future(), closedF_ = closed_.get_future();
    LoopbackListener listener_;  // last: its thread ends before the members above go
};

}  // namespace testenv
