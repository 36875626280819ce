/*
 * Runs submitted work on a fixed set of threads fed from a bounded queue. The mutex guards the
 * queue and the stopping flag, and once stop has set that flag, new work is refused and waiting
 * work is discarded.
 */
#include "server/PasswordPool.h"

#include "Platform/foundation/Log.h"

namespace relay {

PasswordPool::PasswordPool(unsigned threads, std::size_t queueLength) : queueLength_(queueLength) {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { serve(); });
}

PasswordPool::~PasswordPool() { stop(); }

bool PasswordPool::trySubmit(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        // Only waiting work counts towards the limit; what a thread has already taken does not.
        if (stopping_ || queue_.size() >= queueLength_) return false;
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
    return true;
}

void PasswordPool::stop() {
    // Declared outside the lock, so the dropped work is destroyed after the mutex is released.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
    }
    wake_.notify_all();
    for (std::thread& t : threads_) {
        // Lets the destructor call stop again after an earlier stop.
        if (t.joinable()) t.join();
    }
}

void PasswordPool::serve() {
    while (true) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        // An exception leaving a thread's function would terminate the whole process.
        try {
            work();
        } catch (const std::exception& e) {
            fnd::logf("Password check failed: %@", e.what());
        }
    }
}

}  // namespace relay
