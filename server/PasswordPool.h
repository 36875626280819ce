#pragma once
// A few threads that run the slow password hashing off the service's I/O thread, with a queue of
// bounded length: work that finds the queue full is refused at once, never queued.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace relay {

class PasswordPool {
public:
    static constexpr unsigned kThreads = 2;
    static constexpr std::size_t kQueueLength = 32;

    explicit PasswordPool(unsigned threads = kThreads, std::size_t queueLength = kQueueLength);
    // Stops: work still queued is dropped.
    ~PasswordPool();
    PasswordPool(const PasswordPool&) = delete;
    PasswordPool& operator=(const PasswordPool&) = delete;

    // Queues the work; false, queueing nothing, when the queue is full or the pool stopped.
    bool trySubmit(std::function<void()> work);
    // Waits for the work under way, drops the rest. Safe to call twice.
    void stop();

private:
    void serve();

    std::size_t queueLength_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace relay
