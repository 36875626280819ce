#pragma once
// A worker queue that runs one operation at a time on its own thread, in the order added.
//
// Ending a queue never waits for a busy worker: operations not yet started are dropped, the running
// one is cancelled and finishes on its own, off the thread that ended the queue. A running operation
// reads SerialQueue::isCurrentOperationCancelled() to stop early (URLLoader does so for its
// requests); it must not reach for its queue's owner once that owner may be gone, only for what it
// holds itself (copies, shared or weak pointers).
#include <functional>
#include <memory>
#include <thread>

namespace fnd {

class SerialQueue {
public:
    SerialQueue();
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void add(std::function<void()> operation);
    // Blocks until every operation added so far has finished (tests).
    void waitUntilAllOperationsAreFinished();
    // Drops the operations not yet started and cancels the running one.
    void cancelAllOperations();

    // On a queue's worker: whether the running operation has been cancelled since it began. False on
    // every other thread.
    static bool isCurrentOperationCancelled();

private:
    struct State;
    static void work(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace fnd
