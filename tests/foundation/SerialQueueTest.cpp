#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>

#include "Platform/foundation/SerialQueue.h"
#include "Platform/foundation/URLLoader.h"
#include "support/SilentPeer.h"

namespace {

using namespace std::chrono_literals;

// How long a step that should come at once may take before the test gives up on it: reached only
// when something hangs.
constexpr auto kGuard = 30s;

bool arrives(std::future<void>& f) { return f.wait_for(kGuard) == std::future_status::ready; }

// The thread that ends a queue never waits for the operation running on it: the operation learns
// that it was cancelled and finishes on its own; the operations still waiting never run.
TEST(SerialQueueTest, EndingAQueueLeavesItsBusyOperationToFinishCancelledAndDropsTheRest) {
    std::promise<void> started, release, finished;
    auto startedF = started.get_future(), finishedF = finished.get_future();
    auto released = release.get_future().share();
    std::atomic<bool> toldCancelled = false, laterRan = false;
    {
        fnd::SerialQueue queue;
        queue.add([&] {
            started.set_value();
            released.wait_for(kGuard);
            toldCancelled = fnd::SerialQueue::isCurrentOperationCancelled();
            finished.set_value();
        });
        queue.add([&] { laterRan = true; });
        ASSERT_TRUE(arrives(startedF));
    }
    EXPECT_EQ(finishedF.wait_for(0s), std::future_status::timeout) << "the queue's end waited for its operation";
    release.set_value();
    ASSERT_TRUE(arrives(finishedF));
    EXPECT_TRUE(toldCancelled);
    EXPECT_FALSE(laterRan);
    EXPECT_FALSE(fnd::SerialQueue::isCurrentOperationCancelled()) << "no queue's thread";
}

// Cancelling drops what waits and tells the running operation; what is added afterwards runs as
// ever, not cancelled.
TEST(SerialQueueTest, CancellingTellsTheRunningOperationOnlyAndTheQueueGoesOn) {
    fnd::SerialQueue queue;
    std::promise<void> started, release;
    auto startedF = started.get_future();
    auto released = release.get_future().share();
    std::atomic<bool> firstCancelled = false, droppedRan = false;
    std::atomic<int> laterCancelled = -1;
    queue.add([&] {
        started.set_value();
        released.wait_for(kGuard);
        firstCancelled = fnd::SerialQueue::isCurrentOperationCancelled();
    });
    queue.add([&] { droppedRan = true; });
    ASSERT_TRUE(arrives(startedF));
    queue.cancelAllOperations();
    release.set_value();
    queue.add([&] { laterCancelled = fnd::SerialQueue::isCurrentOperationCancelled() ? 1 : 0; });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(firstCancelled);
    EXPECT_FALSE(droppedRan);
    EXPECT_EQ(laterCancelled, 0);
}

// An operation that throws is logged; the queue runs the next one.
TEST(SerialQueueTest, AnOperationThatThrowsEndsAloneAndIsLogged) {
    fnd::SerialQueue queue;
    bool nextRan = false;
    testing::internal::CaptureStderr();
    queue.add([] { throw std::runtime_error("disk on fire"); });
    queue.add([&] { nextRan = true; });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("disk on fire"), std::string::npos);
    EXPECT_TRUE(nextRan);
}

// A request of a queued operation to a peer that takes it and never answers ends without an
// answer once the operation is cancelled, long before its own time-out; the peer sees it go.
TEST(SerialQueueTest, ARequestOfACancelledOperationEndsAtOnceWithoutAnAnswer) {
    testenv::SilentPeer silent;
    fnd::SerialQueue queue;
    std::optional<fnd::URLResponse> answer = fnd::URLResponse{};
    std::string error;
    queue.add([&] {
        fnd::URLRequest request;
        request.url = silent.url() + "/sync/v1/group/Family";
        request.timeoutSeconds = 60;
        answer = fnd::URLLoader::load(request, &error);
    });
    ASSERT_TRUE(silent.accepted(kGuard));
    queue.cancelAllOperations();
    EXPECT_TRUE(silent.closed(kGuard));
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(answer);
    EXPECT_NE(error.find("aborted"), std::string::npos) << error;
}

}  // namespace
