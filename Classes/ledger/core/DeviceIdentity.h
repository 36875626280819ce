#pragma once
// This device's identifier and the file that settles it (Documents/Device.uuid). DbSync's device
// identity operations answer through it, so that the classes below the sync engine can ask too.
#include <string>

class DeviceIdentity {
public:
    // Read once per process: the "uuid" of Documents/Device.uuid when that file exists, else
    // DeviceUID's identifier. Later changes of the file show at the next start.
    static std::string getDeviceID();
    // Writes the identifier into Documents/Device.uuid (atomically).
    static bool setDeviceID(const std::string& deviceId);
    // YES when Documents/Device.uuid exists: the device has settled its identity.
    static bool checkDeviceID();
    // Tests only (the fixtures that play several devices, or a launch, in one process): forget the
    // identifier read by getDeviceID, as a new process would.
    static void forgetDeviceIDForTests();
};
