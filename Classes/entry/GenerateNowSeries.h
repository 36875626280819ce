#pragma once
// What the recurring transfer and bill forms do with a schedule whose entries they write at once
// (generate now): the span check with its alert, the dates of the series, and the next date a
// definition keeps when it stops generating now. Dates are "yyyy-MM-dd"; the dates come from
// RecurringSchedule, as the daily generation's do.
#include <string>
#include <vector>

class GenerateNowSeries {
public:
    // The name of a frequency code ("Every month" ...), "" for an unknown code.
    static const std::string& frequencyName(int frequency);
    // Whether the entries from `start` to `endDate` ("" for none) may be written at once; when not,
    // the alert is shown.
    static bool spanAllowedOrAlert(int frequency, const std::string& start, const std::string& endDate);
    // Every date of the schedule from `start` through `endDate`; only those after today when asked.
    // Empty for an unknown code, a date that is no date, or a start after the end.
    static std::vector<std::string> dates(const std::string& start, int frequency, const std::string& endDate,
                                          bool onlyAfterToday);
    // The first date of the schedule from `start` after today: where the daily generation takes over
    // from a series the form wrote, so that it never writes one of the series' dates again. `start`
    // itself when it is no date.
    static std::string firstDateAfterToday(const std::string& start, int frequency);
};
