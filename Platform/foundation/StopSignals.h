#pragma once
// SIGINT and SIGTERM stop the main run loop, taken by one thread that waits for them and never by a
// handler. A handler runs on whichever thread the signal lands, in the middle of what that thread
// was doing: on the main thread, maybe while it holds the run loop's own lock, which the handler
// then waits for forever.
namespace fnd {

class StopSignals {
public:
    // Blocks them for the calling thread and every thread it starts afterwards. Called first in
    // main, before any thread starts, so that no thread takes them but the one that waits.
    static void block();
    // Starts the thread that waits for one of them and then asks the main run loop to stop.
    static void stopMainRunLoopOnSignal();
};

}  // namespace fnd
