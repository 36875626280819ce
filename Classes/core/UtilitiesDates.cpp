// Utilities: conversions between SQLite date texts, platform dates and localised captions.
#include <mutex>
#include <optional>

#include "Classes/core/BVAppSettings.h"
#include "Classes/core/Utilities.h"
#include "Platform/foundation/DateFormatter.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"

namespace {

// The date formatters follow the locale of Settings; they are rebuilt only when it changes.
struct DateFormatters {
    // Recursive, so a thread already inside withFormatters can enter it again without deadlocking.
    std::recursive_mutex mutex;
    // False until the first use, which forces a build before any locale has been recorded.
    bool built = false;
    // The locale the formatters were built for, compared with Settings on each use.
    std::string locale;
    std::optional<fnd::DateFormatter> sqlite;  // "yyyy-MM-dd", fixed digits whatever the locale
    std::optional<fnd::DateFormatter> shared;  // the locale's texts; each use sets its pattern
    std::optional<fnd::DateFormatter> shortStyle;
    std::optional<fnd::DateFormatter> mediumStyle;
};

DateFormatters& dateFormatters() {
    static DateFormatters f;
    return f;
}

// Caller holds the lock.
DateFormatters& builtFormatters(DateFormatters& f) {
    // Settings is asked on each use, so a changed locale takes effect at the next conversion
    // without any notification.
    const std::string locale = BVAppSettings::getLocale();
    if (f.built && f.locale == locale) return f;
    f.locale = locale;
    // emplace discards the old formatter and with it a switch to GMT made by parseSqliteDate; the
    // next day without a local midnight makes that switch again.
    f.sqlite.emplace("en_US_POSIX");
    f.shared.emplace(locale);
    f.shortStyle.emplace(locale);
    f.shortStyle->setStyle(fnd::DateFormatter::Style::Short);
    f.mediumStyle.emplace(locale);
    f.mediumStyle->setStyle(fnd::DateFormatter::Style::Medium);
    f.built = true;
    return f;
}

// Runs `use` on the formatters of the current Settings locale, under their lock.
template <typename Use>
auto withFormatters(Use&& use) {
    // The lock is held until `use` returns, because patterns and time zones are changed on the
    // shared formatters while they are in use. References to them must not leave the callback.
    DateFormatters& f = dateFormatters();
    std::lock_guard lock(f.mutex);
    return use(builtFormatters(f));
}

// Whether the text names a real day, whatever the local clock did at its midnight.
bool isDayInGmt(const std::string& text) {
    // A formatter of its own, so the test leaves the time zone of the shared ones alone.
    fnd::DateFormatter gmt("en_US_POSIX");
    gmt.setTimeZoneGMT();
    return gmt.date(text).has_value();
}

// Tries the current time zone first and falls back to GMT only for a real day. In a zone where
// clocks jump from 00:00 to 01:00, that day fails the first try but passes isDayInGmt;
// "2024-13-40" fails both and gives nullopt. Without the GMT test, any malformed text would switch
// the zone for all later conversions.
std::optional<fnd::Date> parseSqliteDate(DateFormatters& f, const std::string& text) {
    auto date = f.sqlite->date(text);
    if (date) return date;
    // A text that is no date at all changes nothing.
    if (!isDayInGmt(text)) return std::nullopt;
    // A day whose local midnight does not exist: read and write dates in GMT from now on.
    for (auto* formatter : {&f.sqlite, &f.shared, &f.shortStyle, &f.mediumStyle}) (*formatter)->setTimeZoneGMT();
    // All four formatters were switched together, so a date read as GMT midnight is also written
    // in GMT. With a local writer west of Greenwich it would come out as the day before.
    return f.sqlite->date(text);
}

// The pattern stays on the shared formatter afterwards, so each use has to set its own first. No
// date gives an empty text.
std::string withPattern(DateFormatters& f, const std::optional<fnd::Date>& date, const char* pattern) {
    if (!date) return {};
    f.shared->setPattern(pattern);
    return f.shared->string(*date);
}

// A date text written with one of the shared formatter's patterns.
std::string sqliteDateAs(const std::string& text, const char* pattern) {
    return withFormatters([&](DateFormatters& f) { return withPattern(f, parseSqliteDate(f, text), pattern); });
}

// 'localtime' makes the day change at local midnight instead of UTC midnight.
std::string today() {
    return Utilities::getSingleValueFromSql("select date('now', 'localtime');", "Can' get today's date");
}

std::string tomorrow() {
    return Utilities::getSingleValueFromSql("select date('now', 'localtime', '+1 days');", "Can' get tomorrow's date");
}

// Goes to the first of the month before adding n, so a long month cannot spill over: on 31
// January, n = 1 gives 1 February. A negative n goes back.
std::string monthFromNow(int n) {
    return Utilities::getSingleValueFromSql(
        fnd::sql("select date('now', 'localtime', 'start of month', '%d months');", n), "Can' get month");
}

// Shortens the caption by what the two dates share, comparing year, then month, then day. The
// order matters: equal month names mean the same month only once the years are known to match. If
// either date is missing, the caption is empty.
std::string rangeCaption(DateFormatters& f, const std::optional<fnd::Date>& a, const std::optional<fnd::Date>& b) {
    if (!a || !b) return {};
    const std::string yearA = withPattern(f, a, "yyyy"), yearB = withPattern(f, b, "yyyy");
    const std::string monthA = withPattern(f, a, "LLL"), monthB = withPattern(f, b, "LLL");
    const std::string dayA = withPattern(f, a, "dd"), dayB = withPattern(f, b, "dd");
    if (yearA != yearB) return fnd::format("%@ %@ %@ - %@", dayA, monthA, yearA, yearB);
    // With English names, 28 March to 3 April of one year gives "28 Mar - 03 Apr", without the
    // year.
    if (monthA != monthB) return fnd::format("%@ %@ - %@ %@", dayA, monthA, dayB, monthB);
    // 5 to 9 March 2024 gives "05-09 Mar 2024".
    if (dayA != dayB) return fnd::format("%@-%@ %@ %@", dayA, dayB, monthA, yearA);
    return fnd::format("%@ %@ %@", dayA, monthA, yearA);
}

}  // namespace

std::string Utilities::getCurDateAsDD() { return sqliteDateAs(today(), "dd"); }
std::string Utilities::getTomorrowAsDD() { return sqliteDateAs(tomorrow(), "dd"); }
std::string Utilities::getTomorrowMonth() { return sqliteDateAs(tomorrow(), "MMM yy"); }
// The month after tomorrow's month, also when tomorrow's day does not exist in it (31 January).
std::string Utilities::getTomorrowMonthPlus1() {
    // On 30 January the steps give 31 January, 1 January, 1 February. Without 'start of month',
    // SQLite would turn 31 February into a day in March and skip a month.
    return sqliteDateAs(
        Utilities::getSingleValueFromSql("select date('now', 'localtime', '+1 days', 'start of month', '+1 month');",
                                         "Can' get next month's date"),
        "MMM yy");
}
std::string Utilities::getCurDay() { return sqliteDateAs(today(), "LLL dd, yyyy"); }
std::string Utilities::getMMDDFromDate(const std::string& date) { return sqliteDateAs(date, "MM/dd"); }
std::string Utilities::getDDFromDate(const std::string& date) { return sqliteDateAs(date, "dd"); }
// The year has two digits: "2024-03-05" gives "Mar 24" in English.
std::string Utilities::getMMMYYYYFromDate(const std::string& date) { return sqliteDateAs(date, "LLL yy"); }

std::string Utilities::getLocaleDateFromDate(const std::string& date) {
    return withFormatters([&](DateFormatters& f) {
        const auto parsed = parseSqliteDate(f, date);
        return parsed ? f.shortStyle->string(*parsed) : std::string();
    });
}

std::string Utilities::getLocaleDateFromTimestamp(const std::string& timestamp) {
    return withFormatters([&](DateFormatters& f) {
        // The pattern is changed on the shared SQLite formatter, which works only because the lock
        // is held.
        f.sqlite->setPattern("yyyy-MM-dd HH:mm:SS");
        const auto parsed = f.sqlite->date(timestamp);
        // Put back before leaving, whether or not the text parsed; otherwise later plain dates
        // would be read and written with the timestamp pattern.
        f.sqlite->setPattern("yyyy-MM-dd");
        return parsed ? f.shortStyle->string(*parsed) : std::string();
    });
}

std::string Utilities::getLocaleMediumDateFromDate(const std::string& date) {
    return withFormatters([&](DateFormatters& f) {
        const auto parsed = parseSqliteDate(f, date);
        return parsed ? f.mediumStyle->string(*parsed) : std::string();
    });
}

std::string Utilities::getLocaleMediumDateFromNSDate(fnd::Date date) {
    return withFormatters([&](DateFormatters& f) { return f.mediumStyle->string(date); });
}

std::string Utilities::getLocaleTodaysDate() { return getLocaleMediumDateFromDate(today()); }

std::string Utilities::getMonthAsMMMYYYY(int n) { return sqliteDateAs(monthFromNow(n), "LLL yyyy"); }
std::string Utilities::getMonthAsLLLLYYYY(int n) { return sqliteDateAs(monthFromNow(n), "LLLL yyyy"); }
// Five letters ask for the narrow month name, such as "M" for March in English.
std::string Utilities::getMonthAsM(int n) { return sqliteDateAs(monthFromNow(n), "MMMMM"); }
std::string Utilities::getMonthAsMMMYY(int n) { return sqliteDateAs(monthFromNow(n), "LLL yy"); }
std::string Utilities::getDDLLLYYYYFromDate(const std::string& date) { return sqliteDateAs(date, "dd LLL yyyy"); }

// Takes the month digits from the SQL date: "2024-02-01" gives "02", so index 1 and 29. The year
// is not consulted, so the result is the longest that month can be.
int Utilities::getMaxDayForMonth(int n) {
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const std::string month = monthFromNow(n);
    // A short or empty query result becomes 0, which the range check turns into a return of 0
    // instead of an index outside the table.
    const int number = month.size() >= 7 ? std::atoi(month.substr(5, 2).c_str()) : 0;
    return number >= 1 && number <= 12 ? kDays[number - 1] : 0;
}

// Expects texts in the medium style of the current locale; one that does not parse makes the
// caption empty. getStartEndStringForStart2 does the same for SQLite dates.
std::string Utilities::getStartEndStringForStart(const std::string& start, const std::string& end) {
    return withFormatters(
        [&](DateFormatters& f) { return rangeCaption(f, f.mediumStyle->date(start), f.mediumStyle->date(end)); });
}

std::string Utilities::getStartEndStringForStart2(const std::string& start, const std::string& end) {
    return withFormatters([&](DateFormatters& f) {
        const auto a = parseSqliteDate(f, start);
        const auto b = parseSqliteDate(f, end);
        return rangeCaption(f, a, b);
    });
}

std::optional<fnd::Date> Utilities::getNSDateFromMediumStringDate(const std::string& text) {
    return withFormatters([&](DateFormatters& f) { return f.mediumStyle->date(text); });
}

// Reads with the locale's medium style and writes with the fixed SQLite one; a text that does not
// parse gives an empty string.
std::string Utilities::getSQLiteDateFromMediumDate(const std::string& text) {
    return withFormatters([&](DateFormatters& f) {
        const auto parsed = f.mediumStyle->date(text);
        return parsed ? f.sqlite->string(*parsed) : std::string();
    });
}

std::optional<fnd::Date> Utilities::getNSDateFromSQLiteDate(const std::string& date) {
    return withFormatters([&](DateFormatters& f) { return parseSqliteDate(f, date); });
}

std::string Utilities::getSQLiteDateFromNSDate(fnd::Date date) {
    return withFormatters([&](DateFormatters& f) { return f.sqlite->string(date); });
}

std::vector<std::string> Utilities::getMonthSymbols() {
    return withFormatters([](DateFormatters& f) { return f.shared->monthSymbols(); });
}

// Compares the starts of two days, so today itself is not in the future: on 2024-05-10,
// "2024-05-11" gives true and "2024-05-10" false. A text that is no date gives false.
bool Utilities::isDateInFuture(const std::string& date) {
    return withFormatters([&](DateFormatters& f) {
        const auto day = parseSqliteDate(f, date);
        // Unlike the caption functions, which fetch today before locking, this runs the SQL query
        // with the formatter lock held.
        const auto now = parseSqliteDate(f, today());
        return day && now && day->secondsSince1970 > now->secondsSince1970;
    });
}
