#pragma once
// The sync engine and the device identity.
#include <string>

class DbSync {
public:
    static std::string getDeviceID();
    static void checkDeviceID();
    static int getDeviceIdKey(const std::string& deviceId);
    static void updateDeviceIdIfNeeded();
    static void startSyncChecks();
    static void stopSyncChecks();
    static void syncNow();
    static void fireUpdates();
};
