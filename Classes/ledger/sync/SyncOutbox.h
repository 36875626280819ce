#pragma once
// The outbox of queued operations (SyncUpdate rows), which the sync engine uploads one at a time.
// The write rules queue into it; DbSync::queueUpdate answers through it.
#include <string>

#include "Platform/foundation/Value.h"

class SyncOutbox {
public:
    // Encodes the operation and stores it as one SyncUpdate row with a new UUID.
    // Answers false when the operation could not be encoded or stored (the failure is logged).
    static bool queueUpdate(const fnd::Value& operation, const std::string& updateType);
    // Logs every key of an operation with its value (the debug flag's log of payloads).
    static void logContents(const fnd::Value& operation);
};
