/*
 * Holds one moment and turns it to and from local text whose form follows the mode. Text from the
 * page is parsed and checked by pickLocalText(), then goes through pick() to setDate(), which
 * clamps it. Only pick() sends ValueChanged, so a date or bound set from code runs no actions.
 */
#include "Platform/ui/DatePicker.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "Platform/foundation/Clock.h"

namespace ui {

DatePicker::DatePicker(Rect frame) : Control(frame), date_(fnd::Clock::now()) {}

void DatePicker::setMode(DatePickerMode m) {
    mode_ = m;
    changed();
}

double DatePicker::clamp(double d) const {
    if (min_ && d < *min_) d = *min_;
    // Applied last, so the maximum wins over a minimum above it: with minimum 10 and maximum 5, 7
    // becomes 10 and then 5.
    if (max_ && d > *max_) d = *max_;
    return d;
}

void DatePicker::setDate(double secondsSince1970, bool) {
    date_ = clamp(secondsSince1970);
    changed();
}

void DatePicker::setMinimumDate(std::optional<double> d) {
    min_ = d;
    // Clamps the current date again under the new bound. Removing a bound does not bring back a
    // date it moved earlier.
    setDate(date_);
}

void DatePicker::setMaximumDate(std::optional<double> d) {
    max_ = d;
    setDate(date_);
}

void DatePicker::pick(double secondsSince1970) {
    if (!isEnabled()) return;
    // Stored before sending, so an action that reads date() sees the clamped value.
    setDate(secondsSince1970);
    sendActions(ControlEvent::ValueChanged);
}

namespace {

// A day that exists: a four-digit year, a month of it and a day of that month.
bool isWholeDate(int year, int month, int day) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1000 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // February 2000 has 28 + 1 = 29 days, as 2000 divides by 400; February 1900 keeps 28.
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace

std::string DatePicker::localText(double secondsSince1970) const {
    // Rounds down rather than toward zero, so -0.5 becomes -1, the second it lies in.
    const std::time_t t = static_cast<std::time_t>(std::floor(secondsSince1970));
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[40];
    switch (mode_) {
        case DatePickerMode::Date:
            std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
            break;
        case DatePickerMode::Time:
        case DatePickerMode::CountDownTimer:
            std::strftime(buf, sizeof buf, "%H:%M", &tm);
            break;
        case DatePickerMode::DateAndTime:
            std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M", &tm);
            break;
    }
    return buf;
}

bool DatePicker::pickLocalText(const std::string& text) {
    // Starts from the current date's local fields, so picking a day keeps the time of day and
    // picking a time keeps the day.
    const std::time_t current = static_cast<std::time_t>(std::floor(date_));
    std::tm tm{};
    localtime_r(&current, &tm);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    // Catches trailing text: "14:30" fills two fields and passes, while "14:30x" fills a third and
    // fails.
    char extra = 0;
    bool ok = false;
    switch (mode_) {
        case DatePickerMode::Date:
            ok = std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &mo, &d, &extra) == 3;
            if (ok) tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d;
            break;
        case DatePickerMode::Time:
        case DatePickerMode::CountDownTimer:
            ok = std::sscanf(text.c_str(), "%2d:%2d%c", &h, &mi, &extra) == 2;
            if (ok) tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = 0;
            break;
        case DatePickerMode::DateAndTime:
            ok = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%c", &y, &mo, &d, &h, &mi, &extra) == 5;
            if (ok)
                tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi,
                tm.tm_sec = 0;
            break;
    }
    if (!ok || h < 0 || h > 23 || mi < 0 || mi > 59) return false;
    if (mode_ == DatePickerMode::Date || mode_ == DatePickerMode::DateAndTime) {
        // The date's text must have every digit: a year still being typed ("0002") is not a date.
        if (text.size() < 10 || text[4] != '-' || !isWholeDate(y, mo, d)) return false;
    }
    // Has mktime() work out daylight saving for the new day instead of keeping the old day's flag.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == -1) return false;
    pick(static_cast<double>(t));
    return true;
}

void DatePicker::describe(fnd::Value& node) const {
    Control::describe(node);
    // Indexed by the mode's number, so the order must follow DatePickerMode.
    static const char* modes[] = {"time", "date", "datetime-local", "time"};
    node["mode"] = modes[static_cast<int>(mode_)];
    node["value"] = localText(date_);
    if (min_) node["min"] = localText(*min_);
    if (max_) node["max"] = localText(*max_);
}

}  // namespace ui
