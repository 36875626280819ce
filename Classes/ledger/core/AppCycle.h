#pragma once
// The dashboard cycle (Settings.appCycle: 0 monthly, 1 weekly, 2 every 2 weeks, 3 every 4 weeks,
// 4 twice a month, anchored on Settings.cycleStartDate): the first and last day of cycle n (0 the
// current one, -1 the one before) as SQLite date expressions to paste into SQL, and its captions.
#include <optional>
#include <string>
#include <vector>

class AppCycle {
public:
    static int getAppCycle();
    static std::string getCycleStartDate();
    // The anchor's day of month and weekday (0 Sunday to 6 Saturday).
    static int getAppCycleStartDate();
    static int getAppCycleWeekStart();
    static const std::vector<std::string>& getAppCycleOptions();

    // Nothing for a cycle kind outside 0 to 4 (or, every 4 weeks, an anchor in the future).
    static std::optional<std::string> getCycleStartSQL(int n);
    static std::optional<std::string> getCycleEndSQL(int n);

    static std::string getCycleTitle(int n);
    static std::string getCycleTitleStart(int n);
    static std::string getCycleTitleEnd(int n);
};
