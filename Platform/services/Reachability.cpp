/*
 * Answers the network status from the machine's interface list, unless a test has pinned a status,
 * which then wins. Nothing is sent over the network to find out.
 */
#include "Platform/services/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <atomic>

namespace svc {
namespace {

// -1 means not pinned; the enum's values start at 0, so they cannot collide with it.
std::atomic<int> pinnedStatus{-1};

bool hasInterfaceBesidesLoopback() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
        // getifaddrs may list an interface without an address, and reading its family would
        // dereference null.
        if (!a->ifa_addr) continue;
        const int family = a->ifa_addr->sa_family;
        const bool up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
        // An interface that is up but has no IPv4 or IPv6 address does not count.
        found = up && !(a->ifa_flags & IFF_LOOPBACK) && (family == AF_INET || family == AF_INET6);
    }
    ::freeifaddrs(list);
    return found;
}

}  // namespace

NetworkStatus Reachability::currentStatus() {
    const int pinned = pinnedStatus.load();
    if (pinned >= 0) return static_cast<NetworkStatus>(pinned);
    return hasInterfaceBesidesLoopback() ? NetworkStatus::ReachableViaWiFiNetwork : NetworkStatus::NotReachable;
}

void Reachability::setStatusForTesting(std::optional<NetworkStatus> status) {
    pinnedStatus.store(status ? static_cast<int>(*status) : -1);
}

}  // namespace svc
