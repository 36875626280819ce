/*
 * Blocks SIGINT and SIGTERM, then lets a detached thread take one with sigwait and post the stop
 * to the main run loop. block() must come first, as the new thread inherits its mask.
 */
#include "Platform/foundation/StopSignals.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

#include "Platform/foundation/RunLoop.h"

namespace fnd {

namespace {

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void waitThenStopMainRunLoop() {
    const sigset_t set = stopSignals();
    int signal = 0;
    if (sigwait(&set, &signal) == 0) RunLoop::main().post([] { RunLoop::main().stop(); });
}

}  // namespace

void StopSignals::block() {
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void StopSignals::stopMainRunLoopOnSignal() { std::thread(waitThenStopMainRunLoop).detach(); }

}  // namespace fnd
