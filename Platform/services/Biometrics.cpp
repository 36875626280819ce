#include "Platform/services/Biometrics.h"

#include "Platform/foundation/RunLoop.h"

namespace svc {
namespace {

struct State {
    bool available = false;
    bool ok = true;
    std::string error;
    std::string reason;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

bool Biometrics::canEvaluateOwnerAuthentication() { return state().available; }

void Biometrics::evaluateOwnerAuthentication(const std::string& reason, Reply reply) {
    state().reason = reason;
    const bool ok = state().available && state().ok;
    const std::string error = state().available ? state().error : std::string("biometrics not available");
    fnd::RunLoop::main().post([reply = std::move(reply), ok, error] { reply(ok, error); });
}

void Biometrics::setAvailableForTesting(bool available, bool ok, std::string error) {
    state().available = available;
    state().ok = ok;
    state().error = std::move(error);
}

const std::string& Biometrics::lastReason() { return state().reason; }

}  // namespace svc
