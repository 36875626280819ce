#include "Platform/services/HostedServices.h"

namespace svc {
namespace {

struct State {
    bool changeSignal = false;
    std::string cloudKey;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void HostedServices::configureChangeSignal() { state().changeSignal = true; }
bool HostedServices::isChangeSignalConfigured() { return state().changeSignal; }
void HostedServices::setUpCloudStorage(const std::string& appKey) { state().cloudKey = appKey; }
bool HostedServices::isCloudStorageAvailable() { return !state().cloudKey.empty(); }
void HostedServices::resetForTesting() { state() = State{}; }

}  // namespace svc
