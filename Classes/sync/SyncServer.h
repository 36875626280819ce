#pragma once
// The sync-service client and the group status that the whole program asks.
// The requests and poll intervals come with the sync cycle.
#include <string>

class SyncServer {
public:
    // YES when "SELECT inAGroup FROM SyncInfo;" gives "Y".
    static bool isInAGroup();
    // YES when this device's DeviceInfo row is marked primary.
    static bool amIPrimary();

    // Permission checks asked before changing a record while in a group. They grant every request;
    // callers skip the change only when one answers NO.
    static bool opOkayForSync(int deviceIdKey);
    static bool opOkayForSyncForced(int deviceIdKey);
    static bool primaryOpOkayForSync();
};
