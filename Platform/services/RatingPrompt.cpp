/*
 * Counts launches and foreground entries alike as uses and compares them, with the days since the
 * first one, to the configured thresholds. The state is held in memory only, so the counts start
 * again with each process.
 */
#include "Platform/services/RatingPrompt.h"

#include "Platform/foundation/Clock.h"

namespace svc {
namespace {

struct RatingState {
    RatingPromptConfig config;
    int uses = 0;
    // Negative until the first use; countUse() sets it once and later uses leave it alone.
    double firstUse = -1;
};

RatingState& ratingState() {
    static RatingState s;
    return s;
}

void countUse() {
    if (ratingState().firstUse < 0) ratingState().firstUse = fnd::Clock::now();
    ++ratingState().uses;
}

}  // namespace

void RatingPrompt::configure(const RatingPromptConfig& config) { ratingState().config = config; }
const RatingPromptConfig& RatingPrompt::config() { return ratingState().config; }
void RatingPrompt::appLaunched(bool) { countUse(); }
void RatingPrompt::appEnteredForeground(bool) { countUse(); }
int RatingPrompt::uses() { return ratingState().uses; }

bool RatingPrompt::ratingConditionsMet() {
    const RatingState& s = ratingState();
    if (s.firstUse < 0) return false;
    // 86400 seconds make a day: a first use 129600 seconds ago gives 1.5.
    const double days = (fnd::Clock::now() - s.firstUse) / 86400.0;
    return days >= s.config.daysUntilPrompt && s.uses >= s.config.usesUntilPrompt;
}

// Clears the configuration along with the counts.
void RatingPrompt::resetForTesting() { ratingState() = RatingState{}; }

}  // namespace svc
