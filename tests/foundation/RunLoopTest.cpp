#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Platform/foundation/Clock.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/SerialQueue.h"
#include "support/TestEnv.h"

namespace {

class RunLoopTest : public testenv::AppTest {};

TEST_F(RunLoopTest, TimersFireInOrderOfTheirDatesAsTimeAdvances) {
    auto& loop = fnd::RunLoop::main();
    std::vector<int> fired;
    loop.after(10, [&] { fired.push_back(10); });
    loop.after(1, [&] { fired.push_back(1); });
    int repeats = 0;
    auto poll = loop.scheduleTimer(4, true, [&](fnd::Timer&) { ++repeats; });
    loop.advance(0.5);
    EXPECT_TRUE(fired.empty());
    const double start = fnd::Clock::now();
    loop.advance(9.5);
    EXPECT_EQ(fired, (std::vector<int>{1, 10}));
    EXPECT_EQ(repeats, 2);
    EXPECT_DOUBLE_EQ(fnd::Clock::now(), start + 9.5);
    poll->invalidate();
    loop.advance(100);
    EXPECT_EQ(repeats, 2);
}

TEST_F(RunLoopTest, WorkerResultsArePostedBackToTheMainThread) {
    fnd::SerialQueue queue;
    std::vector<int> order;
    bool onMain = false;
    for (int i = 0; i < 3; ++i)
        queue.add([&, i] {
            fnd::RunLoop::main().post([&, i] {
                order.push_back(i);
                onMain = fnd::RunLoop::main().isMainThread();
            });
        });
    queue.waitUntilAllOperationsAreFinished();
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(onMain);
}

}  // namespace
