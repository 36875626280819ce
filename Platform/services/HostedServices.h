#pragma once
// Start-up configuration of the hosted services: the realtime database that carries the sync
// group's change signal, and the cloud-storage client for backups. Both are configured once per
// process; the cloud-storage app key comes from the configuration, never from the program text.
#include <string>

namespace svc {

class HostedServices {
public:
    static void configureChangeSignal();
    static bool isChangeSignalConfigured();
    // An empty key leaves the cloud-storage client unavailable.
    static void setUpCloudStorage(const std::string& appKey);
    static bool isCloudStorageAvailable();
    static void resetForTesting();
};

}  // namespace svc
