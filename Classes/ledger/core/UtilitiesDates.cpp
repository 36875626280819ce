// Utilities: conversions between SQLite date texts, platform dates and localised captions.
#include <cmath>
#include <ctime>
#include <mutex>
#include <optional>

#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/DateFormatter.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"

namespace {

// ICU formats and parses calendar days only: every formatter works in GMT, where each day is the
// instant of its midnight and every day has one. Turning a moment into a local day, and a day into
// its local midnight, goes through the C library, which reads the system's zone data as SQLite
// does (ICU may carry older zone tables).
fnd::Date instantOf(LedgerDate day) { return fnd::Date{day.daysSince1970() * 86400.0}; }

LedgerDate dayOfInstant(fnd::Date instant) {
    return LedgerDate::fromDaysSince1970(static_cast<int>(std::floor(instant.secondsSince1970 / 86400.0)));
}

std::optional<LedgerDate> localDayOf(fnd::Date moment) {
    const auto seconds = static_cast<std::time_t>(std::floor(moment.secondsSince1970));
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return std::nullopt;
    return LedgerDate::fromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// The first moment of the day where the person is: its midnight, or the first local time after a
// midnight that the clocks skipped.
fnd::Date localStartOf(LedgerDate day) {
    std::tm local{};
    local.tm_year = day.year() - 1900;
    local.tm_mon = day.month() - 1;
    local.tm_mday = day.day();
    local.tm_isdst = -1;
    fnd::Date start{static_cast<double>(std::mktime(&local))};
    // A skipped midnight may be taken as the last hour of the day before.
    for (int hour = 0; hour < 24; ++hour) {
        const auto reached = localDayOf(start);
        if (!reached || *reached >= day) break;
        start.secondsSince1970 += 3600;
    }
    return start;
}

// The date formatters follow the device's locale (the home currency's locale is for money only);
// they are rebuilt only when it changes.
struct DateFormatters {
    std::recursive_mutex mutex;
    bool built = false;
    std::string locale;
    std::optional<fnd::DateFormatter> timestamp;  // "yyyy-MM-dd HH:mm:SS", fixed digits whatever the locale
    std::optional<fnd::DateFormatter> shared;     // the locale's texts; each use sets its pattern
    std::optional<fnd::DateFormatter> shortStyle;
    std::optional<fnd::DateFormatter> mediumStyle;
    // The short text of the day formatted last: lists show their rows by date, so the next row's day
    // is mostly the same.
    std::optional<LedgerDate> lastShortDay;
    std::string lastShortText;
};

DateFormatters& dateFormatters() {
    static DateFormatters f;
    return f;
}

// Caller holds the lock.
DateFormatters& builtFormatters(DateFormatters& f) {
    const std::string locale = fnd::Localize::deviceLocale();
    if (f.built && f.locale == locale) return f;
    f.locale = locale;
    f.lastShortDay.reset();
    f.timestamp.emplace("en_US_POSIX");
    f.timestamp->setPattern("yyyy-MM-dd HH:mm:SS");
    f.shared.emplace(locale);
    f.shortStyle.emplace(locale);
    f.shortStyle->setStyle(fnd::DateFormatter::Style::Short);
    f.mediumStyle.emplace(locale);
    f.mediumStyle->setStyle(fnd::DateFormatter::Style::Medium);
    for (auto* formatter : {&f.timestamp, &f.shared, &f.shortStyle, &f.mediumStyle}) (*formatter)->setTimeZoneGMT();
    f.built = true;
    return f;
}

// Runs `use` on the formatters of the device's locale, under their lock.
template <typename Use>
auto withFormatters(Use&& use) {
    DateFormatters& f = dateFormatters();
    std::lock_guard lock(f.mutex);
    return use(builtFormatters(f));
}

std::string withPattern(DateFormatters& f, const std::optional<LedgerDate>& day, const char* pattern) {
    if (!day) return {};
    f.shared->setPattern(pattern);
    return f.shared->string(instantOf(*day));
}

// A date text written with one of the shared formatter's patterns.
std::string sqliteDateAs(const std::string& text, const char* pattern) {
    return withFormatters([&](DateFormatters& f) { return withPattern(f, LedgerDate::fromText(text), pattern); });
}

// The calendar day a text of one of the formatters names.
std::optional<LedgerDate> parsedDay(const fnd::DateFormatter& formatter, const std::string& text) {
    const auto instant = formatter.date(text);
    if (!instant) return std::nullopt;
    return dayOfInstant(*instant);
}

std::string styled(const fnd::DateFormatter& style, const std::optional<LedgerDate>& day) {
    return day ? style.string(instantOf(*day)) : std::string();
}

std::string today() {
    return Utilities::getSingleValueFromSql("select date('now', 'localtime');", "Can' get today's date");
}

std::string tomorrow() {
    return Utilities::getSingleValueFromSql("select date('now', 'localtime', '+1 days');", "Can' get tomorrow's date");
}

std::string monthFromNow(int n) {
    return Utilities::getSingleValueFromSql(
        fnd::sql("select date('now', 'localtime', 'start of month', '%d months');", n), "Can' get month");
}

std::string rangeCaption(DateFormatters& f, const std::optional<LedgerDate>& a, const std::optional<LedgerDate>& b) {
    if (!a || !b) return {};
    const std::string yearA = withPattern(f, a, "yyyy"), yearB = withPattern(f, b, "yyyy");
    const std::string monthA = withPattern(f, a, "LLL"), monthB = withPattern(f, b, "LLL");
    const std::string dayA = withPattern(f, a, "dd"), dayB = withPattern(f, b, "dd");
    if (yearA != yearB) return fnd::format("%@ %@ %@ - %@", dayA, monthA, yearA, yearB);
    if (monthA != monthB) return fnd::format("%@ %@ - %@ %@", dayA, monthA, dayB, monthB);
    if (dayA != dayB) return fnd::format("%@-%@ %@ %@", dayA, dayB, monthA, yearA);
    return fnd::format("%@ %@ %@", dayA, monthA, yearA);
}

}  // namespace

std::string Utilities::getCurDateAsDD() { return sqliteDateAs(today(), "dd"); }
std::string Utilities::getTomorrowAsDD() { return sqliteDateAs(tomorrow(), "dd"); }
std::string Utilities::getTomorrowMonth() { return sqliteDateAs(tomorrow(), "MMM yy"); }
// The month after tomorrow's month, also when tomorrow's day does not exist in it (31 January).
std::string Utilities::getTomorrowMonthPlus1() {
    return sqliteDateAs(
        Utilities::getSingleValueFromSql("select date('now', 'localtime', '+1 days', 'start of month', '+1 month');",
                                         "Can' get next month's date"),
        "MMM yy");
}
std::string Utilities::getCurDay() { return sqliteDateAs(today(), "LLL dd, yyyy"); }
std::string Utilities::getMMDDFromDate(const std::string& date) { return sqliteDateAs(date, "MM/dd"); }
std::string Utilities::getDDFromDate(const std::string& date) { return sqliteDateAs(date, "dd"); }
std::string Utilities::getMMMYYYYFromDate(const std::string& date) { return sqliteDateAs(date, "LLL yy"); }

std::string Utilities::getLocaleDateFromDate(const std::string& date) {
    return withFormatters([&](DateFormatters& f) {
        const auto day = LedgerDate::fromText(date);
        if (!day) return std::string();
        if (day != f.lastShortDay) {
            f.lastShortText = styled(*f.shortStyle, day);
            f.lastShortDay = day;
        }
        return f.lastShortText;
    });
}

std::string Utilities::getLocaleDateFromTimestamp(const std::string& timestamp) {
    return withFormatters([&](DateFormatters& f) { return styled(*f.shortStyle, parsedDay(*f.timestamp, timestamp)); });
}

std::string Utilities::getLocaleMediumDateFromDate(const std::string& date) {
    return withFormatters([&](DateFormatters& f) { return styled(*f.mediumStyle, LedgerDate::fromText(date)); });
}

std::string Utilities::getLocaleMediumDateFromNSDate(fnd::Date date) {
    return withFormatters([&](DateFormatters& f) { return styled(*f.mediumStyle, localDayOf(date)); });
}

std::string Utilities::getLocaleTextFromNSDate(fnd::Date date, const std::string& pattern) {
    return withFormatters([&](DateFormatters& f) { return withPattern(f, localDayOf(date), pattern.c_str()); });
}

std::string Utilities::getLocaleTodaysDate() { return getLocaleMediumDateFromDate(today()); }

std::string Utilities::getMonthAsMMMYYYY(int n) { return sqliteDateAs(monthFromNow(n), "LLL yyyy"); }
std::string Utilities::getMonthAsLLLLYYYY(int n) { return sqliteDateAs(monthFromNow(n), "LLLL yyyy"); }
std::string Utilities::getMonthAsM(int n) { return sqliteDateAs(monthFromNow(n), "MMMMM"); }
std::string Utilities::getMonthAsMMMYY(int n) { return sqliteDateAs(monthFromNow(n), "LLL yy"); }
std::string Utilities::getDDLLLYYYYFromDate(const std::string& date) { return sqliteDateAs(date, "dd LLL yyyy"); }
std::string Utilities::getDDLLLFromDate(const std::string& date) { return sqliteDateAs(date, "dd LLL"); }
std::string Utilities::getLLLDDFromDate(const std::string& date) { return sqliteDateAs(date, "LLL dd"); }

int Utilities::getMaxDayForMonth(int n) {
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const std::string month = monthFromNow(n);
    const int number = month.size() >= 7 ? std::atoi(month.substr(5, 2).c_str()) : 0;
    return number >= 1 && number <= 12 ? kDays[number - 1] : 0;
}

std::string Utilities::getStartEndStringForStart(const std::string& start, const std::string& end) {
    return withFormatters([&](DateFormatters& f) {
        return rangeCaption(f, parsedDay(*f.mediumStyle, start), parsedDay(*f.mediumStyle, end));
    });
}

std::string Utilities::getStartEndStringForStart2(const std::string& start, const std::string& end) {
    return withFormatters(
        [&](DateFormatters& f) { return rangeCaption(f, LedgerDate::fromText(start), LedgerDate::fromText(end)); });
}

std::optional<fnd::Date> Utilities::getNSDateFromMediumStringDate(const std::string& text) {
    const auto day = withFormatters([&](DateFormatters& f) { return parsedDay(*f.mediumStyle, text); });
    if (!day) return std::nullopt;
    return localStartOf(*day);
}

std::string Utilities::getSQLiteDateFromMediumDate(const std::string& text) {
    const auto day = withFormatters([&](DateFormatters& f) { return parsedDay(*f.mediumStyle, text); });
    return day ? day->text() : std::string();
}

std::optional<fnd::Date> Utilities::getNSDateFromSQLiteDate(const std::string& date) {
    const auto day = LedgerDate::fromText(date);
    if (!day) return std::nullopt;
    return localStartOf(*day);
}

std::string Utilities::getSQLiteDateFromNSDate(fnd::Date date) {
    const auto day = localDayOf(date);
    return day ? day->text() : std::string();
}

std::vector<std::string> Utilities::getMonthSymbols() {
    return withFormatters([](DateFormatters& f) { return f.shared->monthSymbols(); });
}

std::vector<std::string> Utilities::getShortWeekdaySymbols() {
    return withFormatters([](DateFormatters& f) { return f.shared->shortWeekdaySymbols(); });
}

int Utilities::getFirstWeekday() {
    return withFormatters([](DateFormatters& f) { return f.shared->firstWeekday(); });
}

bool Utilities::isDateInFuture(const std::string& date) {
    const auto day = LedgerDate::fromText(date);
    const auto now = LedgerDate::today();
    return day && now && *day > *now;
}
