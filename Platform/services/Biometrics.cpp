/*
 * Answers from one scripted state shared by the process: the test setter fills it, and an
 * evaluation turns it into a reply posted to the main run loop.
 */
#include "Platform/services/Biometrics.h"

#include "Platform/foundation/RunLoop.h"

namespace svc {
namespace {

struct BiometricsState {
    bool available = false;
    // Counts only once available is true.
    bool ok = true;
    std::string error;
    std::string reason;
};

BiometricsState& biometrics() {
    static BiometricsState s;
    return s;
}

}  // namespace

bool Biometrics::canEvaluateOwnerAuthentication() { return biometrics().available; }

void Biometrics::evaluateOwnerAuthentication(const std::string& reason, Reply reply) {
    biometrics().reason = reason;
    const bool ok = biometrics().available && biometrics().ok;
    const std::string error = biometrics().available ? biometrics().error : std::string("biometrics not available");
    // The outcome is captured by value, so changing the script after the call doesn't alter a
    // reply already queued.
    fnd::RunLoop::main().post([reply = std::move(reply), ok, error] { reply(ok, error); });
}

void Biometrics::setAvailableForTesting(bool available, bool ok, std::string error) {
    biometrics().available = available;
    biometrics().ok = ok;
    biometrics().error = std::move(error);
}

const std::string& Biometrics::lastReason() { return biometrics().reason; }

}  // namespace svc
