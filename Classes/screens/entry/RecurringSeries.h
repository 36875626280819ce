#pragma once
// What the recurring forms do alike when they save a definition: the generate-now span check with
// its alert, the dates of the entries they create at once, and the next date of a definition that
// stops generating now.
#include <optional>
#include <string>
#include <vector>

class RecurringSeries {
public:
    // Whether the entries from `start` to `end` ("yyyy-MM-dd"; "" for no end) may be generated at
    // once; when not, shows "Attempt to generate too many future entries".
    static bool spanAllowedOrAlert(int frequency, const std::string& start, const std::string& end);
    // The dates, as "yyyy-MM-dd", of the entries a save creates at once: every date of the schedule
    // from `start` through `end`, or, for a definition saved again, only those after today (the
    // earlier ones exist already). None without an end or with the start after the end.
    static std::vector<std::string> dates(const std::string& start, int frequency, const std::string& end,
                                          bool onlyAfterToday);
    // The next date of a definition whose entries were generated up to its end and that now waits
    // for its due dates instead: the first date of its schedule after today, so that the daily
    // generation adds none of the entries kept. `start` itself when it is no date.
    static std::string firstDateAfterToday(const std::string& start, int frequency);
    // Twice a month, the half of the schedule from `start` that `date` lies in; 0 otherwise.
    static int modulusOf(const std::string& start, int frequency, const std::string& date);
};
