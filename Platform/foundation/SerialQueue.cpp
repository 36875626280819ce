#include "Platform/foundation/SerialQueue.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "Platform/foundation/Log.h"

namespace fnd {

struct SerialQueue::State {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> ops;
    bool busy = false;
    bool stopping = false;
    std::atomic<bool> cancelled = false;  // the running operation's
    std::atomic<bool> finished = false;   // the worker has let go of everything but this state
};

namespace {

thread_local const std::atomic<bool>* currentCancelFlag = nullptr;

// Workers whose queue ended while they were busy. Each is joined once it has finished: at the next
// hand-over, or at the latest when the process ends (they have been cancelled by then).
class Leftovers {
public:
    ~Leftovers() {
        std::lock_guard lock(mutex_);
        for (auto& [worker, finished] : workers_) worker.join();
    }

    void adopt(std::thread worker, std::shared_ptr<const std::atomic<bool>> finished) {
        std::lock_guard lock(mutex_);
        std::erase_if(workers_, [](auto& entry) {
            if (!*entry.second) return false;
            entry.first.join();
            return true;
        });
        workers_.emplace_back(std::move(worker), std::move(finished));
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::thread, std::shared_ptr<const std::atomic<bool>>>> workers_;
};

Leftovers& leftovers() {
    static Leftovers instance;
    return instance;
}

void runLogged(const std::function<void()>& op) {
    try {
        op();
    } catch (const std::exception& e) {
        logf("A queued operation failed: %@", e.what());
    } catch (...) {
        logf("A queued operation failed");
    }
}

}  // namespace

SerialQueue::SerialQueue() : state_(std::make_shared<State>()) {
    leftovers();  // made first, so it outlives every queue, a process-wide one included
    thread_ = std::thread([state = state_] { work(state); });
}

SerialQueue::~SerialQueue() {
    bool busy;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        state_->ops.clear();
        busy = state_->busy;
        if (busy) state_->cancelled = true;
    }
    state_->cv.notify_all();
    if (busy)
        leftovers().adopt(std::move(thread_), std::shared_ptr<const std::atomic<bool>>(state_, &state_->finished));
    else
        thread_.join();  // idle: it returns at once
}

void SerialQueue::add(std::function<void()> operation) {
    {
        std::lock_guard lock(state_->mutex);
        state_->ops.push_back(std::move(operation));
    }
    state_->cv.notify_all();
}

void SerialQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(state_->mutex);
    state_->cv.wait(lock, [this] { return state_->ops.empty() && !state_->busy; });
}

void SerialQueue::cancelAllOperations() {
    std::lock_guard lock(state_->mutex);
    state_->ops.clear();
    if (state_->busy) state_->cancelled = true;
}

bool SerialQueue::isCurrentOperationCancelled() { return currentCancelFlag && *currentCancelFlag; }

void SerialQueue::work(const std::shared_ptr<State>& state) {
    currentCancelFlag = &state->cancelled;
    for (;;) {
        std::function<void()> op;
        {
            std::unique_lock lock(state->mutex);
            state->cv.wait(lock, [&] { return state->stopping || !state->ops.empty(); });
            if (state->stopping) break;
            op = std::move(state->ops.front());
            state->ops.pop_front();
            state->busy = true;
            state->cancelled = false;
        }
        runLogged(op);
        op = nullptr;  // what it holds goes while the queue still counts as busy
        {
            std::lock_guard lock(state->mutex);
            state->busy = false;
        }
        state->cv.notify_all();
    }
    currentCancelFlag = nullptr;
    state->finished = true;
}

}  // namespace fnd
