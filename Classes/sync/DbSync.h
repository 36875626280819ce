#pragma once
// The sync engine: device identity, the outbox of queued operations, the apply dispatcher for
// received ones, and the entry points of the sync cycle.
#include <string>
#include <vector>

#include "Platform/foundation/Value.h"

class DbSync {
public:
    // ---- Device identity ----
    // This device's identifier, read once per process: the "uuid" of Documents/Device.uuid when that
    // file exists, else DeviceUID's identifier. Later changes of the file show at the next start.
    static std::string getDeviceID();
    // Writes the identifier into Documents/Device.uuid (atomically).
    static bool setDeviceID(const std::string& deviceId);
    // YES when Documents/Device.uuid exists: the device has settled its identity.
    static bool checkDeviceID();
    // The local DeviceInfo key of a device identifier, adding a row for an unknown one; 0 for ""
    // and "0" (and when the row cannot be added).
    static int getDeviceIdKey(const std::string& deviceId);
    // At every database open: settles a missing Device.uuid from the single DeviceInfo row, or asks
    // "Please identify this device" with the names of the active devices (through LedgerHooks; the
    // answer comes back to alertView).
    static void updateDeviceIdIfNeeded();
    // The identify alert's answer: the index of the pressed button.
    static void alertView(int clickedButtonAtIndex);

    // ---- Outbox ----
    // Encodes the operation and stores it as one SyncUpdate row with a new UUID.
    // Answers false when the operation could not be encoded or stored (the failure is logged).
    static bool queueUpdate(const fnd::Value& operation, const std::string& updateType);
    // A new UUID text: 36 characters, upper-case hexadecimal in groups of 8-4-4-4-12.
    static std::string GetUUID();

    // ---- Apply dispatcher ----
    // The apply step of a download reply: each entry a list [sequence number, payload text], in
    // server order, all under the DbSync lock. Entries at or below SyncInfo.lastUpdateSeq are
    // skipped; every other number is stored after its entry, whatever the entry did.
    static void applyDownloadedBatch(const fnd::ValueList& entries);
    // Hands one decoded operation to the apply entry that its "Operation" names.
    static void applyOperation(const fnd::Value& operation, int lastUpdateSeq);
    using ApplyEntry = void (*)(const fnd::Value& operation, int lastUpdateSeq);
    // The names of the dispatch table in the order they are compared, with their entries
    // (nullptr: the class is not built yet, and the operation is logged as having no handler).
    static const std::vector<std::pair<std::string, ApplyEntry>>& dispatchTable();

    // ---- Sync cycle ----
    static void startSyncChecks();
    static void stopSyncChecks();
    static void syncNow();
    static void fireUpdates();

    // Tests only: forget the identifier read by getDeviceID, as a new process would.
    static void forgetDeviceIDForTests();
};
