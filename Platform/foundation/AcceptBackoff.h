#pragma once
// How long a listener waits before accepting again after accepting failed. Out of descriptors or
// memory, the pending connection stays queued and accepting again at once would only spin: each
// failure in a row waits longer, from `first` up to `longest`; an accepted connection starts over.
//
//   if (ec) timer.expires_after(backoff.failed()); else backoff.succeeded();
#include <chrono>

namespace fnd {

class AcceptBackoff {
public:
    using Delay = std::chrono::milliseconds;

    explicit AcceptBackoff(Delay first = Delay(50), Delay longest = Delay(1000)) noexcept
        : first_(first), longest_(longest) {}

    // The wait before the next try after this failure.
    Delay failed() noexcept;
    void succeeded() noexcept { delay_ = Delay(0); }
    // True from a failure until the next accepted connection: the first failure of a spell is the
    // one worth telling.
    bool failing() const noexcept { return delay_.count() != 0; }

private:
    Delay first_;
    Delay longest_;
    Delay delay_{0};
};

}  // namespace fnd
