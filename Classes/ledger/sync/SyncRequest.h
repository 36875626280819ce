#pragma once
// One request of the sync cycle: what the sync queue sends, and the DbSync operation that handles
// its reply on the main thread.
#include <optional>
#include <string>

#include "Platform/foundation/Value.h"

struct SyncRequest {
    using Completion = void (*)(SyncRequest&);

    std::string method;  // "GET", "POST" or "PUT"
    std::string url;     // the path below the service's base URL
    fnd::Value body;     // POST and PUT
    Completion selector = nullptr;
    int key = 0;                              // uploads: the outbox row
    std::string uuid;                         // uploads: the row's UUID
    std::optional<fnd::Value> result;         // the parsed reply, once it came
    long status = 0;                          // the reply's HTTP status
    std::optional<double> retryAfterSeconds;  // the wait the reply's Retry-After asks for, if any
    bool download = false;                    // a download, given the time its megabytes need
    unsigned generation = 0;                  // replies of an older generation are dropped
};
