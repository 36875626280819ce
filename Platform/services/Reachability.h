#pragma once
// Whether the network can be reached: a device with an interface up besides loopback counts as on Wi-Fi.
#include <functional>
#include <optional>

namespace svc {

enum class NetworkStatus { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaWiFiNetwork = 2 };

class Reachability {
public:
    static NetworkStatus currentStatus();
    static bool isReachable() { return currentStatus() != NetworkStatus::NotReachable; }
    // Tests pin the answer; nullopt returns to looking at the interfaces.
    static void setStatusForTesting(std::optional<NetworkStatus> status);
};

}  // namespace svc
