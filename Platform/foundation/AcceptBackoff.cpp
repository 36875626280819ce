/*
 * Doubles the wait per failure: with the defaults 50, 100, 200, 400, 800, then 1000 ms.
 */
#include "Platform/foundation/AcceptBackoff.h"

#include <algorithm>

namespace fnd {

AcceptBackoff::Delay AcceptBackoff::failed() noexcept {
    delay_ = delay_.count() == 0 ? first_ : std::min(delay_ * 2, longest_);
    return delay_;
}

}  // namespace fnd
