/*
 * Counts busy replies for each kind of request and holds one timer that sends everything owed when
 * it fires. refused() counts and arms, join() marks a kind as owed, and answered() clears its
 * count.
 */
#include "Classes/ledger/sync/BusyRetry.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

namespace {

double randomJitter() {
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

std::function<double()>& jitterSource() {
    static std::function<double()> source = randomJitter;
    return source;
}

}  // namespace

double BusyRetry::wait(std::optional<double> retryAfter, int refusals, double jitter) {
    const double first = retryAfter ? std::max(*retryAfter, kShortestWait) : kWaitWhenUnnamed;
    // With Retry-After 5 and the third refusal this gives 5 * 2^2 = 20 seconds; jitter 0.5 then
    // makes it 22. The cap is applied again after the jitter.
    const double grown = std::min(first * std::exp2(std::max(refusals, 1) - 1), kLongestWait);
    return std::min(grown * (1 + kMostJitter * std::clamp(jitter, 0.0, 1.0)), kLongestWait);
}

void BusyRetry::refused(Kind kind, std::optional<double> retryAfter, Resend resend) {
    const int refusals = ++of(kind).refusals;
    if (waiting()) {
        join(kind);
        return;
    }
    // The fifth refusal in a row arms no timer.
    if (refusals >= kRefusalsBeforePoll) return;
    join(kind);
    timer_ =
        fnd::RunLoop::main().after(wait(retryAfter, refusals, jitterSource()()), [this, resend = std::move(resend)] {
            // Timer and owed marks are cleared before resend runs, so a refusal during it can arm
            // a new timer.
            timer_.reset();
            const bool upload = std::exchange(upload_.owed, false);
            resend(upload, std::exchange(download_.owed, false));
        });
}

void BusyRetry::answered(Kind kind) { of(kind).refusals = 0; }

bool BusyRetry::waiting() const { return timer_ && timer_->isValid(); }

void BusyRetry::join(Kind kind) { of(kind).owed = true; }

void BusyRetry::reset() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    upload_ = download_ = {};
}

void BusyRetry::setJitterSource(std::function<double()> source) {
    jitterSource() = source ? std::move(source) : std::function<double()>(randomJitter);
}
