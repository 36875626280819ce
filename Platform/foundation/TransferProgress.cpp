/*
 * Sums moves until minBytes: at 65536, 40000 then 30000 bytes extend the deadline once.
 */
#include "Platform/foundation/TransferProgress.h"

namespace fnd {

void TransferProgress::moved(std::uint64_t bytes, Clock::time_point now) {
    sinceStep_ += bytes;
    if (sinceStep_ < rule_.minBytes) return;
    sinceStep_ = 0;
    lastStep_ = now;
}

}  // namespace fnd
