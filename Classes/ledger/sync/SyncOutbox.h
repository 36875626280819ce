#pragma once
// The outbox of queued operations (SyncUpdate rows), which the sync engine uploads one at a time.
// The write rules queue into it; DbSync::queueUpdate answers through it.
//
// It never holds an operation that the relay would refuse for its size: such an operation is not
// queued, and the upload drops one that an older version left behind.
#include <string>
#include <string_view>

#include "Platform/foundation/Value.h"

class SyncOutbox {
public:
    enum class Result {
        Queued,
        TooLarge,  // its payload does not fit an upload (or a receiver's decoding): never queued
        Failed,    // it could not be encoded or stored (logged)
    };

    // Encodes the operation and stores it as one SyncUpdate row with a new UUID.
    static Result queue(const fnd::Value& operation, const std::string& updateType);
    // The same, answering whether it was stored.
    static bool queueUpdate(const fnd::Value& operation, const std::string& updateType);
    // Whether the relay takes a payload text: it fits the upload body, as JSON text with its
    // envelope, and it unpacks to no more than the largest operation (wire::SyncLimits).
    static bool fitsAnUpload(std::string_view payload);
    // Logs every key of an operation with its value (the debug flag's log of payloads).
    static void logContents(const fnd::Value& operation);
};
