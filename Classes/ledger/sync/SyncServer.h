#pragma once
// The group relay service as the program asks it: GroupRelay's requests and group status, which
// SyncServer answers to by their names too, and the initial-data transfer, which needs the sync
// engine (DbSync) and so sits above it.
#include "Classes/ledger/sync/GroupRelay.h"

class SyncServer : public GroupRelay {
public:
    // ---- Initial data (main thread) ----
    // The primary's "Send Initial Data": drops the outbox, sends the ledger as the group's state
    // and, once the service holds it, shows the restart prompt and starts the sync checks.
    static void sendState();
    // A secondary's "Receive Initial Data": replaces the ledger with the group's state, keeping
    // this device's identifier, and shows the restart prompt.
    static void receiveState();
};
