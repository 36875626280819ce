#pragma once
// Biometric owner authentication. This machine has no fingerprint reader: the device reports that
// it cannot evaluate biometrics, so callers fall back to their typed-password screen. Tests can
// make it available and script the reply.
#include <functional>
#include <string>

namespace svc {

class Biometrics {
public:
    // ok, and an error text when the evaluation failed (empty on success or a plain refusal).
    using Reply = std::function<void(bool ok, const std::string& error)>;

    static bool canEvaluateOwnerAuthentication();
    // Asks the owner with the reason text; the reply arrives later on the main run loop.
    static void evaluateOwnerAuthentication(const std::string& reason, Reply reply);

    // Tests: whether a reader is present, and the answer it gives.
    static void setAvailableForTesting(bool available, bool ok = true, std::string error = {});
    static const std::string& lastReason();
};

}  // namespace svc
