#pragma once
// The outbox of queued operations (SyncUpdate rows), which the sync engine uploads one at a time.
// The write rules queue into it; DbSync::queueUpdate answers through it.
//
// It never holds an operation that the relay would refuse for its size: such an operation is not
// queued. One that an older version left behind, or that the relay refuses for good, is set aside
// (SyncSetAside) so that the changes queued after it still go out, and the Family Sync screen tells
// how many of which kind could not be sent.
#include <map>
#include <optional>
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

    // Encodes the operation and stores it as one SyncUpdate row under the uuid (empty: a new one).
    static Result queue(const fnd::Value& operation, const std::string& updateType, const std::string& uuid = {});
    // The same, answering whether it was stored.
    static bool queueUpdate(const fnd::Value& operation, const std::string& updateType);
    // Why the relay would refuse a payload text, naming the size that broke its bound; nullopt when
    // it takes it: it fits the upload body, as JSON text with its envelope, and it unpacks to no
    // more than the largest operation (wire::SyncLimits).
    static std::optional<std::string> whyTheRelayRefuses(std::string_view payload);
    // Logs every key of an operation with its value (the debug flag's log of payloads).
    static void logContents(const fnd::Value& operation);

    // The relay took the row with this uuid, under its number (nullopt: it gave none): the row
    // leaves the outbox, and the records it changed keep the number (OwnChanges).
    static bool takeSent(const std::string& uuid, std::optional<long long> seq);
    // Moves the row with this uuid out of the outbox into SyncSetAside, with the reason, logged.
    static bool setAside(const std::string& uuid, const std::string& reason);
    // The operations set aside, by name, with how many of each.
    static std::map<std::string, int> setAsideOperations();
    // Empties the outbox (leaving a group, sending the initial data): nothing of it is pending any more.
    static void empty();
    // Keeps the outbox's order once its keys reach the top: renumbers its rows 1, 2, ... in their order,
    // so that the next key is again above every other.
    static bool renumber();
};
