#pragma once
// A log line that may come many times a second (a failure that repeats while it lasts) written at
// most once an interval: the first at once, those within the interval after it only counted, and
// the next one written says how many were left out. Safe to use from several threads.
//
//   static fnd::OccasionalLog acceptFailed(std::chrono::seconds(10));
//   acceptFailed.write("Accepting a connection failed: " + ec.message());
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

class OccasionalLog {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit OccasionalLog(std::chrono::steady_clock::duration interval) noexcept : interval_(interval) {}

    // Writes the line to the log when it is due.
    void write(std::string_view line);
    // The line to write at `now` (with the count of those left out since the last one), or nullopt
    // when one was written less than an interval ago.
    std::optional<std::string> due(std::string_view line, TimePoint now);

private:
    std::mutex mutex_;
    std::chrono::steady_clock::duration interval_;
    std::optional<TimePoint> last_;
    std::uint64_t leftOut_ = 0;
};

}  // namespace fnd
