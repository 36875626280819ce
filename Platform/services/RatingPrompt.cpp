#include "Platform/services/RatingPrompt.h"

#include "Platform/foundation/Clock.h"

namespace svc {
namespace {

struct State {
    RatingPromptConfig config;
    int uses = 0;
    double firstUse = -1;
};

State& state() {
    static State s;
    return s;
}

void countUse() {
    if (state().firstUse < 0) state().firstUse = fnd::Clock::now();
    ++state().uses;
}

}  // namespace

void RatingPrompt::configure(const RatingPromptConfig& config) { state().config = config; }
const RatingPromptConfig& RatingPrompt::config() { return state().config; }
void RatingPrompt::appLaunched(bool) { countUse(); }
void RatingPrompt::appEnteredForeground(bool) { countUse(); }
int RatingPrompt::uses() { return state().uses; }

bool RatingPrompt::ratingConditionsMet() {
    const State& s = state();
    if (s.firstUse < 0) return false;
    const double days = (fnd::Clock::now() - s.firstUse) / 86400.0;
    return days >= s.config.daysUntilPrompt && s.uses >= s.config.usesUntilPrompt;
}

void RatingPrompt::resetForTesting() { state() = State{}; }

}  // namespace svc
