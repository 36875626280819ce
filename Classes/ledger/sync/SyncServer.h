#pragma once
// The group relay service as the program asks it: GroupRelay's requests and group status, which
// SyncServer answers to by their names too, and the initial-data transfer, which needs the sync
// engine (DbSync) and so sits above it.
#include "Classes/ledger/sync/GroupRelay.h"

class SyncServer : public GroupRelay {
public:
    // ---- Initial data (main thread) ----
    // The primary's "Send Initial Data": sends this device's waiting changes and receives what the
    // relay holds (DbSync::catchUp), then sends the ledger as the group's state and, once the service
    // holds it, shows the restart prompt. When the ledger could not be brought to its place in the
    // order, nothing is sent and an alert says why. The sync checks run again either way.
    static void sendState();
    // A secondary's "Receive Initial Data": sends this device's waiting changes (DbSync::
    // sendWaitingChanges), then replaces the ledger with the group's state, keeping this device's
    // identifier, and shows the restart prompt; the changes sent come back from the relay's log.
    // When they could not all be sent, the state is not asked for, the ledger stays and an alert
    // says why. Sync checks that ran run again either way.
    static void receiveState();
    // What the receive does with the state once it came: the container's ledger replaces this
    // device's, the bank logins and receipt photos go, and what the sender kept of its own sync is
    // forgotten. What must follow is carried in the ledger taken (LedgerFollowUp), so that a kill at
    // any moment leaves the ledger in place or the state with all of it. Nothing is replaced while
    // a change of this device's waits to go. Answers the failure message to show ("" when it was
    // taken), with the note on a ledger the app could not open that was kept.
    static std::string takeState(const fnd::Data& container);
};
