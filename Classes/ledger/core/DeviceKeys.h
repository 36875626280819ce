#pragma once
// The local DeviceInfo key of a device identifier, as the origin pairs of replicated rows name it.
// DbSync::getDeviceIdKey answers through it, so that the write classes below the sync engine can ask too.
#include <string>

class DeviceKeys {
public:
    // The key of the identifier's DeviceInfo row, adding a row for an unknown one; 0 for "" and
    // "0" (and when the row cannot be added).
    static int getDeviceIdKey(const std::string& deviceId);
};
