/*
 * Keeps posted tasks and timers under one mutex and runs them one at a time on the thread that
 * drives the loop. run(), advance() and runUntilIdle() all come down to runOneTask() and
 * runOneDueTimer(), which take their work under the lock and call it after letting go, so the work
 * may itself post, schedule or stop. post(), scheduleTimer() and stop() change the state first and
 * then signal the condition variable on which run() sleeps.
 */
#include "Platform/foundation/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "Platform/foundation/Clock.h"

namespace fnd {

RunLoop::RunLoop() : mainThread_(std::this_thread::get_id()) {}

RunLoop& RunLoop::main() {
    static RunLoop loop;
    return loop;
}

void RunLoop::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
}

TimerRef RunLoop::scheduleTimer(double seconds, bool repeats, std::function<void(Timer&)> action) {
    auto timer = std::make_shared<Timer>();
    timer->action_ = std::move(action);
    timer->interval_ = std::max(0.0, seconds);
    timer->fireDate_ = Clock::now() + timer->interval_;
    timer->repeats_ = repeats;
    {
        std::lock_guard lock(mutex_);
        // The running number settles ties: of two timers with the same fire date, the one
        // scheduled first runs first.
        timer->order_ = nextOrder_++;
        timers_.push_back(timer);
    }
    wake_.notify_all();
    return timer;
}

TimerRef RunLoop::after(double seconds, std::function<void()> action) {
    return scheduleTimer(seconds, false, [a = std::move(action)](Timer&) { a(); });
}

template <typename F>
void RunLoop::invoke(F& work) {
    // Called with the mutex released and the work already taken off the queue or rescheduled, so a
    // task that throws is not run a second time.
    if (!exceptionHandler_) return work();
    try {
        work();
    } catch (...) {
        exceptionHandler_(std::current_exception());
    }
}

bool RunLoop::runOneTask() {
    std::function<void()> task;
    {
        std::lock_guard lock(mutex_);
        if (tasks_.empty()) return false;
        task = std::move(tasks_.front());
        tasks_.pop_front();
    }
    invoke(task);
    return true;
}

bool RunLoop::runOneDueTimer(double now) {
    TimerRef due;
    {
        std::lock_guard lock(mutex_);
        // invalidate() merely clears a flag; the dead timers leave the list here.
        std::erase_if(timers_, [](const TimerRef& t) { return !t->valid_; });
        for (auto& t : timers_) {
            if (t->fireDate_ <= now &&
                (!due || t->fireDate_ < due->fireDate_ || (t->fireDate_ == due->fireDate_ && t->order_ < due->order_)))
                due = t;
        }
        if (!due) return false;
        // A repeating timer with interval 0 counts as one-shot, since it would otherwise stay due
        // and runUntilIdle() would not return.
        if (due->repeats_ && due->interval_ > 0) {
            due->fireDate_ += due->interval_;
            // Missed firings are skipped, not made up. With interval 1 and fire date 10, a run at
            // 10.5 sets 11, but a run at 13.2 finds 11 already past and sets 14.2.
            if (due->fireDate_ <= now) due->fireDate_ = now + due->interval_;
        } else {
            due->valid_ = false;
        }
    }
    if (due->action_) {
        auto action = due->action_;  // the action may invalidate or reschedule
        auto fire = [&] { action(*due); };
        invoke(fire);
    }
    return true;
}

// The caller must hold the mutex; locking here would deadlock, as it is not recursive.
double RunLoop::nextFireDate() const {
    double next = std::numeric_limits<double>::infinity();
    for (auto& t : timers_)
        if (t->valid_) next = std::min(next, t->fireDate_);
    return next;
}

std::size_t RunLoop::runUntilIdle() {
    std::size_t count = 0;
    for (;;) {
        // A timer gets its turn only when no task is waiting, and the clock is read afresh for it.
        if (runOneTask() || runOneDueTimer(Clock::now())) {
            ++count;
            continue;
        }
        return count;
    }
}

void RunLoop::advance(double seconds) {
    runUntilIdle();
    const double end = Clock::now() + seconds;
    for (;;) {
        double next;
        {
            std::lock_guard lock(mutex_);
            next = nextFireDate();
        }
        if (next > end) break;
        // Stops at each fire date so actions see their own time: advance(10) with a fresh 4-second
        // repeating timer halts at 4 and 8, then the last 2 seconds follow after the loop.
        if (Clock::isManual() && next > Clock::now()) Clock::advance(next - Clock::now());
        runUntilIdle();
    }
    if (Clock::isManual() && end > Clock::now()) Clock::advance(end - Clock::now());
    runUntilIdle();
}

void RunLoop::run() {
    adoptCurrentThread();
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = false;
    }
    for (;;) {
        runUntilIdle();
        std::unique_lock lock(mutex_);
        if (stopRequested_) return;
        // A task may have arrived since runUntilIdle() returned. Checking under the lock that the
        // wait releases means its wake-up can't be lost.
        if (!tasks_.empty()) continue;
        const double wait = nextFireDate() - Clock::now();
        if (wait == std::numeric_limits<double>::infinity()) {
            wake_.wait(lock);
        } else if (wait > 0) {
            // Waking early does no harm, as the loop works out the wait again; long waits are cut
            // into hours.
            wake_.wait_for(lock, std::chrono::duration<double>(std::min(wait, 3600.0)));
        }
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
}

void RunLoop::reset() {
    std::lock_guard lock(mutex_);
    tasks_.clear();
    // Callers may still hold a TimerRef, so the flag tells them the timer is dead.
    for (auto& t : timers_) t->valid_ = false;
    timers_.clear();
    stopRequested_ = false;
    exceptionHandler_ = nullptr;
}

bool RunLoop::isMainThread() const { return std::this_thread::get_id() == mainThread_; }

void RunLoop::adoptCurrentThread() { mainThread_ = std::this_thread::get_id(); }

std::size_t RunLoop::pendingTimers() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](const TimerRef& t) { return t->valid_; }));
}

}  // namespace fnd
