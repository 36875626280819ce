#pragma once
// The main run loop: posted tasks and one-shot or repeating timers, all run on the main thread.
// Other threads hand work to it with post(). Tests drive it with runUntilIdle() and advance().
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fnd {

class Timer {
public:
    void invalidate() noexcept { valid_ = false; }
    bool isValid() const noexcept { return valid_; }
    double fireDate() const noexcept { return fireDate_; }
    double interval() const noexcept { return interval_; }
    bool repeats() const noexcept { return repeats_; }

private:
    friend class RunLoop;
    std::function<void(Timer&)> action_;
    double fireDate_ = 0;
    double interval_ = 0;
    bool repeats_ = false;
    bool valid_ = true;
    std::uint64_t order_ = 0;
};

using TimerRef = std::shared_ptr<Timer>;

class RunLoop {
public:
    static RunLoop& main();

    // Thread-safe: queues a task for the main thread.
    void post(std::function<void()> task);
    // Main thread: a timer firing `seconds` from now on the process clock.
    TimerRef scheduleTimer(double seconds, bool repeats, std::function<void(Timer&)> action);
    TimerRef after(double seconds, std::function<void()> action);

    // Runs posted tasks and timers due at the current clock until nothing is left to do now.
    // Answers the number of tasks and timers run.
    std::size_t runUntilIdle();
    // Manual clock: moves time forward timer by timer, running each when it falls due.
    void advance(double seconds);
    // Blocks running tasks and timers until stop().
    void run();
    void stop();
    // Drops every task and timer, and the exception handler (between tests).
    void reset();

    // What becomes of an exception a task or a timer raises: without a handler it leaves the call
    // that ran it (a test sees it there); with one, the handler gets it and the loop goes on. Main
    // thread only.
    using ExceptionHandler = std::function<void(std::exception_ptr)>;
    void setExceptionHandler(ExceptionHandler handler) { exceptionHandler_ = std::move(handler); }

    bool isMainThread() const;
    void adoptCurrentThread();
    std::size_t pendingTimers() const;

private:
    RunLoop();
    bool runOneTask();
    bool runOneDueTimer(double now);
    double nextFireDate() const;  // infinity when none
    template <typename F>
    void invoke(F& work);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::vector<TimerRef> timers_;
    std::uint64_t nextOrder_ = 0;
    bool stopRequested_ = false;
    std::thread::id mainThread_;
    ExceptionHandler exceptionHandler_;
};

}  // namespace fnd
