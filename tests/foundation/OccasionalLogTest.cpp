#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Platform/foundation/OccasionalLog.h"

namespace {

using std::chrono::seconds;

// A line repeated many times a second is written once an interval, and the next one written tells
// how many were left out, so nothing that happened goes untold.
TEST(OccasionalLogTest, WritesOnceAnIntervalAndTellsHowManyWereLeftOut) {
    fnd::OccasionalLog log(seconds(10));
    const auto start = fnd::OccasionalLog::TimePoint{} + seconds(1000);
    const std::string line = "Accepting a connection failed: Too many open files";

    EXPECT_EQ(log.due(line, start), line);
    int written = 0;
    for (int i = 1; i <= 5000; ++i)
        if (log.due(line, start + std::chrono::milliseconds(i))) ++written;
    EXPECT_EQ(written, 0);
    EXPECT_EQ(log.due(line, start + seconds(9)), std::nullopt);

    EXPECT_EQ(log.due(line, start + seconds(10)), line + " (and 5001 times more since the last such line)");
    // Quiet for a while: the next one goes out at once, with no count.
    EXPECT_EQ(log.due(line, start + seconds(60)), line);
}

}  // namespace
