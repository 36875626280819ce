#include <gtest/gtest.h>

#include <vector>

#include "Platform/foundation/AcceptBackoff.h"

namespace {

using ms = std::chrono::milliseconds;

// Failures in a row wait longer each time up to the longest wait and stay there; one accepted
// connection starts the next spell from the first wait again.
TEST(AcceptBackoffTest, WaitsLongerForEachFailureInARowUpToTheLongestAndStartsOverOnceOneIsAccepted) {
    fnd::AcceptBackoff backoff(ms(50), ms(1000));
    EXPECT_FALSE(backoff.failing());
    std::vector<ms> waits;
    for (int i = 0; i < 8; ++i) waits.push_back(backoff.failed());
    EXPECT_EQ(waits, (std::vector<ms>{ms(50), ms(100), ms(200), ms(400), ms(800), ms(1000), ms(1000), ms(1000)}));
    EXPECT_TRUE(backoff.failing());

    backoff.succeeded();
    EXPECT_FALSE(backoff.failing());
    EXPECT_EQ(backoff.failed(), ms(50));
}

}  // namespace
