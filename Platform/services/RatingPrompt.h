#pragma once
// The app-rating prompt: counts days, uses and foreground entries. There is no store to send the
// user to, so it only keeps its counts and never prompts.
#include <string>

namespace svc {

struct RatingPromptConfig {
    std::string appId;
    double daysUntilPrompt = 0;
    int usesUntilPrompt = 0;
    int significantEventsUntilPrompt = -1;  // -1: significant events are not counted
    double timeBeforeReminding = 0;         // days
};

class RatingPrompt {
public:
    static void configure(const RatingPromptConfig& config);
    static const RatingPromptConfig& config();
    static void appLaunched(bool canPromptForRating);
    static void appEnteredForeground(bool canPromptForRating);
    static int uses();
    // Whether the counts have reached the thresholds (the prompt itself is never shown here).
    static bool ratingConditionsMet();
    static void resetForTesting();
};

}  // namespace svc
