/*
 * Answers the time either from a manual value or from the system clock plus an offset, chosen by
 * an atomic flag. The setters store the value before the flag, so a reader that sees the new mode
 * also sees its time.
 */
#include "Platform/foundation/Clock.h"

#include <atomic>
#include <chrono>

namespace fnd {
namespace {
std::atomic<bool> manual{false};
std::atomic<double> manualTime{0.0};
std::atomic<double> systemOffset{0.0};

double systemNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

double Clock::now() {
    if (manual.load()) return manualTime.load();
    return systemNow() + systemOffset.load();
}

void Clock::setManual(double secondsSince1970) {
    manualTime.store(secondsSince1970);
    manual.store(true);
}

void Clock::advance(double seconds) {
    double t = manualTime.load();
    // A failed exchange reloads t, so concurrent advances add up.
    while (!manualTime.compare_exchange_weak(t, t + seconds)) {
    }
}

void Clock::setRunningFrom(double secondsSince1970) {
    // With the system at 1000 and 5000 asked for, the offset is 4000.
    systemOffset.store(secondsSince1970 - systemNow());
    manual.store(false);
}

void Clock::useSystem() {
    systemOffset.store(0.0);
    manual.store(false);
}

bool Clock::isManual() { return manual.load(); }

}  // namespace fnd
