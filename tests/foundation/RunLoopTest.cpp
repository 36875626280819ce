/*
 * Checks the main run loop while the test itself decides when time passes and when waiting work
 * runs. Timers become due through advance(), which also moves the shared clock; tasks posted from
 * another thread wait until the loop is run. Exceptions thrown by either kind of work leave
 * through the running call or go to a handler.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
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
    // Due at 4 and 8 within the ten seconds advanced below, hence two repeats; the next would be
    // at 12, after invalidate().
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
    // The wait comes first so that the three posts are already in the loop when it runs;
    // runUntilIdle() could otherwise return early, and the lambdas hold references to this test's
    // locals.
    queue.waitUntilAllOperationsAreFinished();
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(onMain);
}

// Without a handler an exception leaves the call that ran the task (a test sees it); with one, the
// handler gets it and the tasks and timers after it still run.
TEST_F(RunLoopTest, AnExceptionGoesToTheHandlerAndTheLoopGoesOn) {
    auto& loop = fnd::RunLoop::main();
    loop.post([] { throw std::runtime_error("unhandled"); });
    EXPECT_THROW(loop.runUntilIdle(), std::runtime_error);

    std::vector<std::string> handled;
    loop.setExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            handled.push_back(x.what());
        }
    });
    bool after = false;
    loop.post([] { throw std::runtime_error("task"); });
    loop.after(1, [] { throw std::runtime_error("timer"); });
    loop.after(2, [&] { after = true; });
    // Runs the posted task as well as the timers at 1 and 2, so one call covers both sources of
    // exceptions.
    loop.advance(3);
    EXPECT_EQ(handled, (std::vector<std::string>{"task", "timer"}));
    EXPECT_TRUE(after);
}

}  // namespace
