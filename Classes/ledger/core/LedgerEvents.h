#pragma once
// What the database level tells the classes above it, which it may not call: the connection is
// about to close, the ledger was closed, an open has run, the data steps are due, the routine after
// an open is due. LedgerWiring, at the top of the ledger, connects the listeners once per process;
// they run in the order they were connected, on the thread that tells the event.
#include <functional>

class LedgerEvents {
public:
    enum class Event {
        ConnectionClosing,  // statements prepared on the connection must go before it closes
        LedgerClosed,       // settings and figures read from the ledger are stale
        LedgerOpened,       // the schema steps have run; the device's identity is to be settled
        DataStepsDue,       // one second after the schema steps
        RoutineDue,         // ten seconds after an open
    };
    using Listener = std::function<void()>;

    static void listen(Event event, Listener listener);
    // Runs the event's listeners; an event nothing listens to is logged once.
    static void tell(Event event);
};
