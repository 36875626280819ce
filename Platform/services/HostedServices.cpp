/*
 * Keeps two process-wide settings in one function-local static, which the setters write and the
 * queries read; cloud storage counts as available while its key is non-empty, and a reset assigns
 * the defaults again.
 */
#include "Platform/services/HostedServices.h"

namespace svc {
namespace {

struct HostedState {
    bool changeSignal = false;
    std::string cloudKey;
};

HostedState& hosted() {
    static HostedState s;
    return s;
}

}  // namespace

void HostedServices::configureChangeSignal() { hosted().changeSignal = true; }
bool HostedServices::isChangeSignalConfigured() { return hosted().changeSignal; }
void HostedServices::setUpCloudStorage(const std::string& appKey) { hosted().cloudKey = appKey; }
bool HostedServices::isCloudStorageAvailable() { return !hosted().cloudKey.empty(); }
void HostedServices::resetForTesting() { hosted() = HostedState{}; }

}  // namespace svc
