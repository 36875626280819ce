#include "Platform/foundation/SerialQueue.h"

namespace fnd {

SerialQueue::SerialQueue() : thread_([this] { work(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void SerialQueue::add(std::function<void()> operation) {
    {
        std::lock_guard lock(mutex_);
        ops_.push_back(std::move(operation));
    }
    cv_.notify_all();
}

void SerialQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return ops_.empty() && !busy_; });
}

void SerialQueue::cancelAllOperations() {
    std::lock_guard lock(mutex_);
    ops_.clear();
}

void SerialQueue::work() {
    for (;;) {
        std::function<void()> op;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return stopping_ || !ops_.empty(); });
            if (ops_.empty()) return;
            op = std::move(ops_.front());
            ops_.pop_front();
            busy_ = true;
        }
        op();
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        cv_.notify_all();
    }
}

}  // namespace fnd
