#pragma once
// How the sync cycle backs off from a relay that is busy (503) or holds this device's requests back
// (429): one retry waits at a time, for uploads and downloads together, and a request asked for
// while it waits joins it. The wait starts at what the relay's Retry-After names (at least a second;
// three when it names none), doubles with each refusal in a row of the same kind, stays within a
// minute, and is lengthened by up to a fifth at random, so that the devices of a family do not all
// come back in the same second. After five refusals in a row a kind waits for the next poll. Main
// thread only.
#include <functional>
#include <optional>

#include "Platform/foundation/RunLoop.h"

class BusyRetry {
public:
    enum class Kind { Upload, Download };
    BusyRetry() = default;
    // The retry's timer refers to it.
    BusyRetry(const BusyRetry&) = delete;
    BusyRetry& operator=(const BusyRetry&) = delete;

    // What the retry does when it falls due: sends what was refused or asked for while it waited.
    using Resend = std::function<void(bool upload, bool download)>;
    // A busy reply to a request of that kind. Unless a retry waits already (the request then joins
    // it) or the kind has been refused five times in a row, arms the retry.
    void refused(Kind kind, std::optional<double> retryAfter, Resend resend);
    // Any other reply to a request of that kind ends its row of refusals.
    void answered(Kind kind);
    bool waiting() const;
    // A request asked for while the retry waits goes with it.
    void join(Kind kind);
    // Drops the waiting retry and forgets the refusals.
    void reset();

    // Where the jitter comes from: a number from 0 up to 1 a call. Tests give a fixed one; an empty
    // function brings back the random one.
    static void setJitterSource(std::function<double()> source);

private:
    static constexpr int kRefusalsBeforePoll = 5;
    static constexpr double kShortestWait = 1;
    static constexpr double kLongestWait = 60;
    static constexpr double kWaitWhenUnnamed = 3;
    static constexpr double kMostJitter = 0.2;

    // The wait after the `refusals`-th busy reply in a row (counted from 1) that named `retryAfter`
    // seconds (nullopt: none), lengthened by `jitter` (from 0 up to 1) of the most jitter.
    static double wait(std::optional<double> retryAfter, int refusals, double jitter);

    struct PerKind {
        int refusals = 0;   // busy replies in a row
        bool owed = false;  // goes with the waiting retry
    };
    PerKind& of(Kind kind) { return kind == Kind::Upload ? upload_ : download_; }

    fnd::TimerRef timer_;
    PerKind upload_;
    PerKind download_;
};
