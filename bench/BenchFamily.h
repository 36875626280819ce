#pragma once
// A benchmark's device in a family of two: it creates the group on the relay (BenchRelay.h) and a
// second member joins it, as a phone would, then the device's first changes go up. The run loop is
// pumped as the app's would run, at most a minute at a time.
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "BenchRelay.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/GroupMembership.h"
#include "Classes/ledger/sync/GroupRelay.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/URLLoader.h"
#include "Platform/foundation/Value.h"
#include "Platform/services/Reachability.h"
#include "wire/GroupDigest.h"

namespace bench {

// Runs the main run loop until `done`, at most a minute.
inline bool pump(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        DbSync::waitForSyncQueue();
        if (fnd::RunLoop::main().runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// The changes of this device waiting for the relay.
inline long long waitingChanges() {
    return std::stoll(Utilities::getSingleValueFromSql("SELECT count(*) FROM SyncUpdate;", "bench"));
}

// The person pauses: the clock moves on five seconds.
inline void pause() {
    fnd::RunLoop::main().advance(5.0);
    fnd::RunLoop::main().runUntilIdle();
}

// Creates the group "Family" on `relay`, lets a second member join it and sends what waits.
inline void joinAFamily(const BenchRelay& relay) {
    svc::Reachability::setStatusForTesting(svc::NetworkStatus::ReachableViaWiFiNetwork);
    ::setenv("BRIVANE_SYNC_URL", relay.server->baseUrl().c_str(), 1);
    ::setenv("BRIVANE_SIGNAL_URL", (relay.server->baseUrl() + "/signal/v1").c_str(), 1);
    if (!GroupMembership::createGroup("Family", "secret", "family@example.org", "Kitchen").success) std::abort();
    fnd::RunLoop::main().advance(1.0);  // the version check, then the first poll
    if (!pump([] { return DbSync::pollTimer() != nullptr; })) std::abort();

    const std::string id = "B0B0B0B0-0000-4000-8000-000000000002";
    fnd::URLRequest request;
    request.method = "POST";
    request.url = relay.server->baseUrl() + "/sync/v1/group/Family/device/";
    request.body = fnd::Value(fnd::ValueDict{{"groupName", fnd::Value("Family")},
                                             {"pwd", fnd::Value("secret")},
                                             {"deviceId", fnd::Value(id)},
                                             {"deviceName", fnd::Value("Phone")},
                                             {"digest", fnd::Value(wire::GroupDigest::compute("Family", "secret", id))},
                                             {"myVersion", fnd::Value(GroupRelay::appVersion())}})
                       .toJson();
    request.timeoutSeconds = 10;
    if (!fnd::URLLoader::load(request)) std::abort();

    DbSync::fireUpdates();
    if (!pump([] { return waitingChanges() == 0; })) std::abort();
    pause();
}

}  // namespace bench
