#include "Classes/ledger/core/AppCycle.h"

#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"

namespace {

enum Kind { kMonthly = 0, kWeekly = 1, kTwoWeeks = 2, kFourWeeks = 3, kTwiceAMonth = 4 };

// Days of month are computed from the ASCII date texts, never from a caption in the locale's digits.
int dayOfMonth(const std::optional<LedgerDate>& date) { return date ? date->day() : 0; }

int todayAsDay() { return dayOfMonth(LedgerDate::today()); }

int queryInt(const std::string& sql, const char* errorMsg) {
    return fnd::intFromText(Utilities::getSingleValueFromSql(sql, errorMsg));
}

// The monthly kind's cycle runs from day d + 1 of a month to day d of the next.
int monthsBack(int n, int today, int anchorDay) { return today <= anchorDay ? n - 1 : n; }

// Month offset of the monthly kind's caption: a cycle starting on day 15 or earlier is named after
// the month it starts in, a later one after the following month.
int captionMonth(int n) {
    const int today = todayAsDay();
    const int anchorDay = AppCycle::getAppCycleStartDate();
    if (today <= anchorDay && anchorDay < 15) return n - 1;
    if (today > anchorDay && anchorDay > 14) return n + 1;
    return n;
}

struct WeekOffsets {
    int start, end, cycleDays;
};

// Whole weeks since the anchor, modulo 2 or 4. Counted from the local moment, as the weekday is:
// from UTC the count would turn a week early or late near midnight in zones away from UTC.
int weeksSinceAnchor(int modulo) {
    return queryInt(fnd::sql("SELECT ((julianday('now', 'localtime') - julianday(%@))/7)%%%d;",
                             AppCycle::getCycleStartDate(), modulo),
                    "couldn't get modulo");
}

std::optional<WeekOffsets> weekOffsets(int kind, bool todayIsStartDay) {
    const auto pick = [&](int onStartDay, int otherwise) { return todayIsStartDay ? onStartDay : otherwise; };
    if (kind == kWeekly) return WeekOffsets{pick(0, -7), pick(6, -1), 7};
    if (kind == kTwoWeeks) {
        if (weeksSinceAnchor(2) == 0) return WeekOffsets{pick(0, -7), pick(13, 6), 14};
        return WeekOffsets{pick(-7, -14), pick(6, -1), 14};
    }
    switch (weeksSinceAnchor(4)) {
        case 0:
            return WeekOffsets{pick(0, -7), pick(27, 20), 28};
        case 1:
            return WeekOffsets{pick(-7, -14), pick(20, 13), 28};
        case 2:
            return WeekOffsets{pick(-14, -21), pick(13, 6), 28};
        case 3:
            return WeekOffsets{pick(-21, -28), pick(6, -1), 28};
        default:
            return std::nullopt;
    }
}

std::optional<std::string> weeklyExpression(int kind, int n, bool start) {
    const int weekday = AppCycle::getAppCycleWeekStart();
    const bool todayIsStartDay =
        queryInt("SELECT strftime('%w', 'now', 'localtime');", "Couldn't get weekday") == weekday;
    const auto offsets = weekOffsets(kind, todayIsStartDay);
    if (!offsets) return std::nullopt;
    return fnd::sql("date('now', 'localtime', 'weekday %d', '%d days', '%d days')", weekday,
                    start ? offsets->start : offsets->end, offsets->cycleDays * n);
}

// Halves from the 1st to the 15th and from the 16th to the month's last day. Cycle n is the half n
// halves from the current one.
std::string twiceAMonthExpression(int n, bool start) {
    const int half = (todayAsDay() > 15 ? 1 : 0) + n;  // halves since the first half of this month
    const int months = half >= 0 ? half / 2 : (half - 1) / 2;
    const bool secondHalf = half - 2 * months == 1;
    // The half's first or last day from the start of its month.
    const char* day = "";
    if (secondHalf)
        day = start ? ", '+15 days'" : ", '+1 months', '-1 days'";
    else if (!start)
        day = ", '+14 days'";
    return fnd::sql("date('now', 'localtime', 'start of month', '%d months'%@)", months, fnd::SqlFragment(day));
}

std::optional<std::string> cycleExpression(int n, bool start) {
    switch (const int kind = AppCycle::getAppCycle()) {
        case kMonthly: {
            const int anchorDay = AppCycle::getAppCycleStartDate();
            const int months = monthsBack(n, todayAsDay(), anchorDay);
            return start ? fnd::sql("date('now', 'localtime', 'start of month', '%d months', '%d days')", months,
                                    anchorDay)
                         : fnd::sql(
                               "date('now', 'localtime', 'start of month', '%d months', '%d days', '+1 months', "
                               "'-1 day')",
                               months, anchorDay);
        }
        case kWeekly:
        case kTwoWeeks:
        case kFourWeeks:
            return weeklyExpression(kind, n, start);
        case kTwiceAMonth:
            return twiceAMonthExpression(n, start);
        default:
            return std::nullopt;
    }
}

std::string dateCaption(const std::optional<std::string>& expression) {
    if (!expression) return "";
    return Utilities::getDDLLLYYYYFromDate(Utilities::getSingleValueFromSql(
        fnd::sql("SELECT %@;", fnd::SqlFragment(*expression)), "Couldn't get start date"));
}

}  // namespace

int AppCycle::getAppCycle() { return queryInt("SELECT appCycle FROM Settings;", "can't get appCycle"); }

std::string AppCycle::getCycleStartDate() {
    return Utilities::getSingleValueFromSql("SELECT cycleStartDate FROM Settings;", "Couldn't get start date");
}

int AppCycle::getAppCycleStartDate() { return dayOfMonth(LedgerDate::fromText(getCycleStartDate())); }

int AppCycle::getAppCycleWeekStart() {
    return queryInt(fnd::sql("SELECT strftime('%%w', %@)", getCycleStartDate()), "Couldn't get weekday");
}

const std::vector<std::string>& AppCycle::getAppCycleOptions() {
    static const std::vector<std::string> options = {L("Monthly"), L("Weekly"), L("Every 2 weeks"), L("Every 4 weeks"),
                                                     L("Semi-monthly")};
    return options;
}

std::optional<std::string> AppCycle::getCycleStartSQL(int n) { return cycleExpression(n, true); }
std::optional<std::string> AppCycle::getCycleEndSQL(int n) { return cycleExpression(n, false); }

std::string AppCycle::getCycleTitle(int n) {
    if (getAppCycle() == kMonthly) return Utilities::getMonthAsLLLLYYYY(captionMonth(n));
    return fnd::format("%@ - %@", dateCaption(getCycleStartSQL(n)), dateCaption(getCycleEndSQL(n)));
}

std::string AppCycle::getCycleTitleStart(int n) {
    if (getAppCycle() == kMonthly) return Utilities::getMonthAsMMMYYYY(captionMonth(n));
    return dateCaption(getCycleStartSQL(n));
}

std::string AppCycle::getCycleTitleEnd(int n) {
    if (getAppCycle() == kMonthly) return Utilities::getMonthAsMMMYYYY(captionMonth(n));
    return dateCaption(getCycleEndSQL(n));
}
