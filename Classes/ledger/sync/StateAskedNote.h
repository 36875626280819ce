#pragma once
// Once the relay hands this device a group's state, it stops sending it the sender's changes that
// the state holds, whatever then becomes of the state. Until the ledger in place is that state, the
// ledger must read the relay's log, which lists them, to its end. The note is the device's, kept in
// its user defaults beside the ledger, so that a refused state or one a kill cut off leaves the
// ledger itself as it was. Main thread only.
class StateAskedNote {
public:
    // Before the state is asked for; false when the note could not be kept (the state is not asked
    // for then).
    static bool note();
    // The relay answered without handing a state out, the state was taken (DbSync::forgetOwnSync),
    // or a ledger read the relay's log to its end (DbSync::reachedTheEnd).
    static void forget();
    static bool noted();
};
