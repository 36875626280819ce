#pragma once
// The time a transfer may take, judged by its progress rather than by a deadline for the whole: a
// transfer goes on as long as it moves at least `minBytes` within every `idle` period, however long
// it takes as a whole. One that stops, or trickles less than that, ends `idle` after its last step.
//
//   fnd::TransferProgress progress(rule, steady_clock::now());
//   stream.expires_at(progress.deadline());          // before each read or write
//   progress.moved(bytes, steady_clock::now());      // after it
#include <chrono>
#include <cstdint>

namespace fnd {

class TransferProgress {
public:
    using Clock = std::chrono::steady_clock;
    struct Rule {
        std::chrono::milliseconds idle{30000};
        std::uint64_t minBytes = 64 * 1024;
    };

    TransferProgress(Rule rule, Clock::time_point start) : rule_(rule), lastStep_(start) {}

    // `bytes` more moved at `now`.
    void moved(std::uint64_t bytes, Clock::time_point now);
    // When the transfer ends unless it moves on before.
    Clock::time_point deadline() const { return lastStep_ + rule_.idle; }

private:
    Rule rule_;
    Clock::time_point lastStep_;  // the last time `minBytes` had moved
    std::uint64_t sinceStep_ = 0;
};

}  // namespace fnd
