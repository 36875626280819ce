/*
 * Holds the app's one ledger connection and the helpers around it: queries, document folders, date
 * texts, option lists, exchange rates, the Wi-Fi server's state and the loading indicator. Queries
 * go through openConnection, which opens the ledger on first use by way of initializeDb. Date
 * helpers share formatters that follow the Settings locale, and they work under one lock.
 * updateAccountExchangeRates stores fetched rates in the Currency table, where getExchangeRateFrom
 * reads them. Several option lists are matched by position with value lists or codes, so their
 * order must not change on its own.
 */
#include "Classes/core/Utilities.h"

#include <sqlcipher/sqlite3.h>

#include <atomic>
#include <mutex>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

#include "Classes/core/AccountBalanceCache.h"
#include "Classes/core/BVAppSettings.h"
#include "Classes/core/BudgetAmountCache.h"
#include "Classes/core/db.h"
#include "Classes/entry/BillReminderOptions.h"
#include "Classes/sync/DbSync.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Classes/exchange/MyHTTPConnection.h"
#include "Classes/exchange/localhostAdresses.h"
#include "Platform/foundation/Config.h"
#include "Platform/foundation/DateFormatter.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/URLLoader.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/Device.h"

// ---- SQL access and the database folders ----

namespace {

// The handle and the opening flag are atomic because openConnection reads them without a lock. The
// mutex guards the three folder paths.
struct Connection {
    std::atomic<sqlite3*> handle{nullptr};
    std::atomic<bool> opening{false};
    std::mutex folderMutex;
    std::string receiptsDir;
    std::string iconsDir;
    std::string importDir;
};

Connection& connection() {
    static Connection c;
    return c;
}

// The process-wide connection, opened through the lazy open when unset (or when db closed it
// behind our back). While the open itself runs (the schema steps), a nested call gets db's raw
// connection instead of opening again.
sqlite3* openConnection() {
    // The handle counts only while db still holds the same connection; after a close inside db the
    // comparison fails and the ledger is opened again.
    if (sqlite3* h = connection().handle.load(); h && h == db::heldDataBase()) return h;
    if (connection().opening.load()) return db::getDateBase();
    Utilities::initializeDb();
    return connection().handle.load();
}

std::string folder(std::string Connection::*member) {
    // The open comes first because initializeDb fills in the paths. It must also stay outside the
    // lock, since initializeDb takes the same mutex, which is not recursive.
    openConnection();
    std::lock_guard lock(connection().folderMutex);
    return connection().*member;
}

}  // namespace

sqlite3* Utilities::theDateBase() { return openConnection(); }

bool Utilities::initializeDb() {
    // Set before the first query of the open and cleared after the device check, so that queries
    // made in between use db's raw connection and do not start a second open.
    connection().opening = true;
    // A file that is no ledger is neither upgraded nor marked with a version: it stays as it is.
    if (db::checkLedger()) {
        // The schema steps run only when the stored versions do not match, and the handle is
        // published after them.
        if (!db::softwareAndDBVersionMatches()) db::setupDatabase();
        connection().handle = db::getDateBase();
    }
    // The device check queries the database: when the open failed, those queries must not start
    // another lazy open from inside this one.
    DbSync::updateDeviceIdIfNeeded();
    connection().opening = false;
    {
        // The paths are set again at each open, and a folder that is missing is created here.
        std::lock_guard lock(connection().folderMutex);
        connection().receiptsDir = fnd::Files::documentsPath("Receipts");
        connection().iconsDir = fnd::Files::documentsPath("Icons");
        connection().importDir = fnd::Files::documentsPath("Import");
        for (const auto& dir : {connection().receiptsDir, connection().iconsDir, connection().importDir})
            if (!fnd::Files::isDirectory(dir)) fnd::Files::createDirectory(dir);
    }
    // Without a connection the routine would only try the open again, and each of its queries would
    // schedule one more routine: the timers would multiply every ten seconds.
    if (connection().handle.load())
        fnd::RunLoop::main().scheduleTimer(10.0, false, [](fnd::Timer& timer) { doRoutineOneTimeWork(&timer); });
    return true;
}

// The error text is ignored for reads; runSql is the one that passes it on to db.
std::string Utilities::getSingleValueFromSql(const std::string& sql, const std::string&) {
    return db::singleValue(openConnection(), sql);
}

std::vector<std::string> Utilities::getMultiValuesFromSql(const std::string& sql, const std::string&) {
    return db::columnValues(openConnection(), sql);
}

bool Utilities::runSql(const std::string& sql, const std::string& error) {
    return db::execute(openConnection(), sql, error);
}

// Clearing the handle lets the next query open the ledger again, so this is no lasting shutdown.
void Utilities::detachDataBase() {
    db::closeDataBase();
    connection().handle = nullptr;
}

// Goes further than detachDataBase: it also calls the resets for the currency state and the
// amounts that belong to the ledger just closed.
void Utilities::closeDataBase() {
    detachDataBase();
    BVAppSettings::initCurrency();
    BudgetAmountCache::invalidateAll();
    AccountBalanceCache::invalidateAllAccounts();
}

std::string Utilities::theReceiptsDir() { return folder(&Connection::receiptsDir); }
std::string Utilities::theIconsDir() { return folder(&Connection::iconsDir); }
std::string Utilities::theImportDir() { return folder(&Connection::importDir); }

void Utilities::cleanUpImportDir() {
    const std::string dir = theImportDir();
    // Stops at the first file that cannot be removed, so later ones may remain.
    for (const auto& name : fnd::Files::list(dir))
        if (!fnd::Files::remove(fnd::Files::join(dir, name))) break;
}

// Outside a group, a ledger with a single DeviceInfo row that does not carry this device's id gets
// the id written into that row. The bill reminders are refreshed in either case.
void Utilities::doRoutineOneTimeWork(fnd::Timer*) {
    if (getSingleValueFromSql("SELECT inAGroup FROM SyncInfo;", "Couldn't get inAGroup Info") != "Y") {
        const std::string deviceId = fnd::sqlEscape(DbSync::getDeviceID());
        const std::string key = getSingleValueFromSql(
            fnd::format("SELECT key FROM DeviceInfo WHERE deviceId = '%@';", deviceId), "Couldn't find key in DeviceInfo");
        // atoi gives 0 for an empty text, so no key means no row for this device. The UPDATE has
        // no WHERE clause and relies on the count of exactly one row.
        if (std::atoi(key.c_str()) == 0 &&
            getSingleValueFromSql("SELECT count(*) FROM DeviceInfo;", "Couldn't count DeviceInfo") == "1")
            runSql(fnd::format("UPDATE DeviceInfo SET deviceId = '%@';", deviceId),
                   "Couldn't update deviceId in DeviceInfo");
    }
    BillReminderOptions::doBillReminders();
}

// ---- Dates, captions, option lists, exchange rates, Wi-Fi server controls ----

namespace {

// The date formatters follow the locale of Settings; they are rebuilt only when it changes.
struct DateFormatters {
    // Held while the locale is read and, in isDateInFuture, while today() queries the ledger.
    // Being recursive, it lets the same thread come back to the formatters from there.
    std::recursive_mutex mutex;
    // Tells a first use apart from a locale that happens to be an empty text.
    bool built = false;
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
    // The locale is read at each use, so a change in Settings takes effect with the next date that
    // is written or parsed.
    const std::string locale = BVAppSettings::getLocale();
    if (f.built && f.locale == locale) return f;
    f.locale = locale;
    // emplace builds each formatter anew, so a change of locale also ends a switch to GMT made by
    // parseSqliteDate.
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
    DateFormatters& f = dateFormatters();
    std::lock_guard lock(f.mutex);
    // The plain auto return type copies the result, so no reference into the formatters outlives
    // the lock.
    return use(builtFormatters(f));
}

// Whether the text names a real day, whatever the local clock did at its midnight.
bool isDayInGmt(const std::string& text) {
    // GMT has no clock changes, so each real day has a midnight there and only a bad text fails.
    fnd::DateFormatter gmt("en_US_POSIX");
    gmt.setTimeZoneGMT();
    return gmt.date(text).has_value();
}

std::optional<fnd::Date> parseSqliteDate(DateFormatters& f, const std::string& text) {
    // The local zone is tried first. If only GMT can read the day, all four formatters switch
    // together, because a date parsed in one zone and written in another could show the
    // neighbouring day.
    auto date = f.sqlite->date(text);
    if (date) return date;
    // A text that is no date at all changes nothing.
    if (!isDayInGmt(text)) return std::nullopt;
    // A day whose local midnight does not exist: read and write dates in GMT from now on.
    for (auto* formatter : {&f.sqlite, &f.shared, &f.shortStyle, &f.mediumStyle}) (*formatter)->setTimeZoneGMT();
    return f.sqlite->date(text);
}

std::string withPattern(DateFormatters& f, const std::optional<fnd::Date>& date, const char* pattern) {
    if (!date) return {};
    // The pattern stays set on the shared formatter afterwards, so each use must set its own and
    // the caller must hold the lock.
    f.shared->setPattern(pattern);
    return f.shared->string(*date);
}

// A date text written with one of the shared formatter's patterns.
std::string sqliteDateAs(const std::string& text, const char* pattern) {
    return withFormatters([&](DateFormatters& f) { return withPattern(f, parseSqliteDate(f, text), pattern); });
}

std::string today() {
    return Utilities::getSingleValueFromSql("select date('now', 'localtime');", "Can' get today's date");
}

std::string tomorrow() {
    return Utilities::getSingleValueFromSql("select date('now', 'localtime', '+1 days');", "Can' get tomorrow's date");
}

// Going to the start of the month first keeps the step exact: in SQLite, 31 January plus 1 month
// would overflow into March. n may be negative for past months, and the result is the first day of
// that month.
std::string monthFromNow(int n) {
    return Utilities::getSingleValueFromSql(
        fnd::format("select date('now', 'localtime', 'start of month', '%d months');", n), "Can' get month");
}

std::string rangeCaption(DateFormatters& f, const std::optional<fnd::Date>& a, const std::optional<fnd::Date>& b) {
    // Parts that both dates share are written once: 5 to 10 January 2024 becomes 05-10 Jan 2024,
    // and 5 January to 10 February of one year becomes 05 Jan - 10 Feb. A missing date gives an
    // empty caption.
    if (!a || !b) return {};
    const std::string yearA = withPattern(f, a, "yyyy"), yearB = withPattern(f, b, "yyyy");
    const std::string monthA = withPattern(f, a, "LLL"), monthB = withPattern(f, b, "LLL");
    const std::string dayA = withPattern(f, a, "dd"), dayB = withPattern(f, b, "dd");
    if (yearA != yearB) return fnd::format("%@ %@ %@ - %@", dayA, monthA, yearA, yearB);
    if (monthA != monthB) return fnd::format("%@ %@ - %@ %@", dayA, monthA, dayB, monthB);
    if (dayA != dayB) return fnd::format("%@-%@ %@ %@", dayA, dayB, monthA, yearA);
    return fnd::format("%@ %@ %@", dayA, monthA, yearA);
}

std::vector<std::string> localised(std::initializer_list<const char*> english) {
    std::vector<std::string> out;
    for (const char* text : english) out.push_back(L(text));
    return out;
}

// Codes that pass are put unescaped into service paths and into an UPDATE text, so this test has
// to come before either use.
bool isCurrencyCode(const std::string& code) {
    return code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::string exchangeRateService() {
    // Trailing slashes are cut because the request paths start with one.
    std::string base = fnd::Config::get("EXCHANGE_RATE_URL", "https://sync.brivane.app");
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

double exchangeRateTimeout() {
    const std::string text = fnd::Config::get("EXCHANGE_RATE_TIMEOUT", "30");
    double seconds = 0;
    // The whole text must be a number above zero; 15s, 0 or an empty text falls back to 30
    // seconds.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    return ec == std::errc() && end == text.data() + text.size() && seconds > 0 ? seconds : 30.0;
}

// A rate as the service writes it: a number, or a text holding only a number; positive and finite.
std::optional<double> parseRate(const fnd::Value& rate) {
    double value = 0;
    if (rate.isInt() || rate.isReal()) {
        value = rate.asReal();
    } else if (const std::string* text = rate.string()) {
        // from_chars ignores the locale and skips no spaces, and the end check refuses leftovers:
        // 1.25 passes, while 1,25 and 1.25 with a trailing space do not.
        const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
        if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // from_chars also accepts inf and nan as texts, so they are refused here along with zero and
    // negative rates.
    if (!std::isfinite(value) || value <= 0) return std::nullopt;
    return value;
}

std::optional<fnd::Value> loadJson(const std::string& path) {
    // The reply comes back as the return value, so the caller waits for it, up to the timeout.
    auto body = fnd::URLLoader::get(exchangeRateService() + path, exchangeRateTimeout());
    if (!body) return std::nullopt;
    return fnd::Value::fromJson(*body);
}

struct WiFiServer {
    std::mutex mutex;
    // Stays true for the rest of the run once set; stopping the server clears only the running
    // flag.
    bool setUp = false;
    bool running = false;
    std::map<std::string, std::string> addresses;
};

WiFiServer& wifiServer() {
    static WiFiServer s;
    return s;
}

bool startWiFiServer(bool allowPost, int postType, const char* logLine) {
    // Must run before the lock below, because it takes the same mutex, which is not recursive.
    Utilities::setUpHTTPServer();
    WiFiServer& s = wifiServer();
    std::lock_guard lock(s.mutex);
    // A start while the server runs keeps the upload setting of the earlier start; stopHTTPServer
    // has to come first to change it.
    if (s.running) return true;
    fnd::Log::write(logLine);
    s.running = true;
    MyHTTPConnection::allowHTTPPostOnServer(allowPost, postType);
    return true;
}

}  // namespace

// Like the other texts made through sqliteDateAs, this is empty when the date cannot be read.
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
        const auto parsed = parseSqliteDate(f, date);
        return parsed ? f.shortStyle->string(*parsed) : std::string();
    });
}

std::string Utilities::getLocaleDateFromTimestamp(const std::string& timestamp) {
    return withFormatters([&](DateFormatters& f) {
        f.sqlite->setPattern("yyyy-MM-dd HH:mm:SS");
        const auto parsed = f.sqlite->date(timestamp);
        // The formatter is shared with the other date methods, so the day pattern must be back in
        // place before returning, also when the timestamp could not be read.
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
std::string Utilities::getMonthAsM(int n) { return sqliteDateAs(monthFromNow(n), "MMMMM"); }
std::string Utilities::getMonthAsMMMYY(int n) { return sqliteDateAs(monthFromNow(n), "LLL yy"); }
std::string Utilities::getDDLLLYYYYFromDate(const std::string& date) { return sqliteDateAs(date, "dd LLL yyyy"); }

int Utilities::getMaxDayForMonth(int n) {
    // February is given 29 days whatever the year, so this is the highest day the month can have.
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const std::string month = monthFromNow(n);
    // Takes the two month digits from yyyy-MM-dd: 2024-02-01 gives 2, hence 29. A text too short
    // to hold them gives 0.
    const int number = month.size() >= 7 ? std::atoi(month.substr(5, 2).c_str()) : 0;
    return number >= 1 && number <= 12 ? kDays[number - 1] : 0;
}

// Expects dates in the current locale's medium style, while getStartEndStringForStart2 takes
// yyyy-MM-dd texts.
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

std::string Utilities::getSQLiteDateFromMediumDate(const std::string& text) {
    return withFormatters([&](DateFormatters& f) {
        // The text must be in the medium style of the current locale; one written under another
        // locale may not parse and then gives an empty text.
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

bool Utilities::isDateInFuture(const std::string& date) {
    return withFormatters([&](DateFormatters& f) {
        const auto day = parseSqliteDate(f, date);
        const auto now = parseSqliteDate(f, today());
        // Compares whole days, so today itself is not in the future. An unreadable date answers
        // false.
        return day && now && day->secondsSince1970 > now->secondsSince1970;
    });
}

const std::vector<std::string>& Utilities::getRecurringOptions() {
    // Translated at the first call and then kept for the run, as are the other lists built with
    // localised.
    static const auto list =
        localised({"Every month", "Every 2 months", "Every 3 months", "Every 4 months", "Every 6 months", "Every year",
                   "Every week", "Every 2 weeks", "Every 4 weeks", "Every day", "Twice a month"});
    return list;
}

const std::vector<std::string>& Utilities::getBudgetCycleOptions() {
    // The position is the cycle code stored in BudgetSettings and used by BudgetCalc: 0, Monthly,
    // has the monthly factor 1 and 10, Semimonthly, has 2. Moving an entry would change the
    // meaning of stored budgets.
    static const auto list =
        localised({"Monthly", "Every 2 months", "Every 3 months", "Every 4 months", "Every 6 months", "Yearly",
                   "Weekly", "Every 2 weeks", "Every 4 weeks", "Daily", "Semimonthly"});
    return list;
}

const std::vector<std::string>& Utilities::getStartPageOptions() {
    static const auto list = localised(
        {"Home", "Expenses", "Quick Summary", "Bills", "Accounts", "Reports", "Budget", "Income", "Add Expense"});
    return list;
}

const std::vector<std::string>& Utilities::getForecastOptions() {
    // Same order as getForecastPeriods, which holds 6, 3 and 12 months; the two must change
    // together.
    static const auto list = localised({"6 months", "3 months", "12 months"});
    return list;
}

const std::vector<std::string>& Utilities::getAccountForecastOptions() {
    // Starts with 3 months, unlike getForecastOptions, and pairs with getAccountForecastPeriods.
    static const auto list = localised({"3 months", "6 months", "12 months"});
    return list;
}

const std::vector<std::string>& Utilities::getEntryDeleteOptions() {
    // Pairs with getEntryDeletePeriods, where Never is 0 and 2 years is 24 months.
    static const auto list = localised({"Never", "2 years", "3 years", "4 years", "5 years", "10 years"});
    return list;
}

const std::vector<std::string>& Utilities::getBillReminderBefore() {
    // The position is one less than the number of days: position 0 is 1 day.
    static const auto list = localised({"1 day", "2 days", "3 days", "4 days", "5 days", "6 days", "7 days"});
    return list;
}

const std::vector<std::string>& Utilities::getBillReminderAt() {
    // Position plus 6 is the hour of the day: position 0 is 6:00 AM and position 14 is 8:00 PM,
    // hour 20.
    static const auto list =
        localised({"6:00 AM", "7:00 AM", "8:00 AM", "9:00 AM", "10:00 AM", "11:00 AM", "12:00 Noon", "1:00 PM",
                   "2:00 PM", "3:00 PM", "4:00 PM", "5:00 PM", "6:00 PM", "7:00 PM", "8:00 PM"});
    return list;
}

const std::vector<std::string>& Utilities::getReportTypes() {
    static const auto list = localised({"Default", "Accounts", "Payee", "Bills"});
    return list;
}

const std::vector<std::string>& Utilities::getReportTranTypes() {
    static const auto list = localised({"All", "Expenses", "Income", "Budget vs. Expenses", "Transfers"});
    return list;
}

const std::vector<std::string>& Utilities::getMailerTypes() {
    static const auto list = localised({"Local Mail App", "External SMTP Server"});
    return list;
}

const std::vector<std::string>& Utilities::getHomeScreenStyles() {
    static const auto list = localised({"Menu", "Menu/Chart"});
    return list;
}

const std::vector<std::string>& Utilities::getAccountTypes() {
    static const auto list = localised({"Leave Blank", "Checking", "Savings", "Money Market", "Line of Credit"});
    return list;
}

const std::vector<std::string>& Utilities::getAccountTypesValues() {
    static const auto list = [] {
        // The empty first value pairs with Leave Blank in getAccountTypes; the other four follow
        // the same order.
        std::vector<std::string> values{""};
        for (const auto& v : localised({"CHECKING", "SAVINGS", "MONEYMRKT", "CREDITLINE"})) values.push_back(v);
        return values;
    }();
    return list;
}

const std::vector<std::string>& Utilities::getPortraitScreenStyles() {
    static const auto list = localised({"On", "Off"});
    return list;
}

const std::vector<std::string>& Utilities::getDropboxBackupFreqValues() {
    static const auto list = localised({"Weekly", "Daily", "Monthly"});
    return list;
}

const std::vector<std::string>& Utilities::getColorSchemeList() {
    static const auto list = [] {
        // Tablets offer Black where phones offer iOS, at the same position. On phones Blue needs a
        // height of 568 points, since 568 * 2 is 1136.
        if (ui::Device::isTablet()) return localised({"Orange", "Black", "Blue"});
        // Screens are drawn at two pixels per point.
        if (ui::Device::portraitScreenSize(ui::Device::kind()).height * 2 >= 1136)
            return localised({"Orange", "iOS", "Blue"});
        return localised({"Orange", "iOS"});
    }();
    return list;
}

const std::vector<std::string>& Utilities::getBudgetOffsets() {
    // These are SQLite date modifiers in the order of BudgetCalc::periodStepFrom. The last one
    // carries its own inner quotes, so that between single quotes it becomes two modifiers;
    // escaping it would break that.
    static const std::vector<std::string> offsets = {"+1 month",  "+2 months", "+3 months", "+4 months",
                                                     "+6 months", "+1 year",   "+7 days",   "+14 days",
                                                     "+28 days",  "+1 day",    "+15 days",  "-15 days', '+1 month"};
    return offsets;
}

const std::vector<int>& Utilities::getForecastPeriods() {
    static const std::vector<int> months = {6, 3, 12};
    return months;
}

const std::vector<int>& Utilities::getAccountForecastPeriods() {
    static const std::vector<int> months = {3, 6, 12};
    return months;
}

const std::vector<int>& Utilities::getEntryDeletePeriods() {
    static const std::vector<int> months = {0, 24, 36, 48, 60, 120};
    return months;
}

double Utilities::getExchangeRateFrom(const std::string& from, const std::string& to) {
    if (from == to) return 1.0;
    const std::string home = BVAppSettings::getNativeCurrency();
    // Stored rates are worth in the home currency, so the home currency itself counts as 1.0 and
    // needs no row.
    auto rateOf = [&home](const std::string& code) -> std::string {
        if (code == home) return "1.0";
        return getSingleValueFromSql(
            fnd::format("SELECT exchangeRate FROM Currency WHERE code = '%@';", fnd::sqlEscape(code)),
            "Couldn't get exchange rate");
    };
    const std::string rateFrom = rateOf(from), rateTo = rateOf(to);
    const double valueTo = std::strtod(rateTo.c_str(), nullptr);
    // An unknown currency or a zero target rate gives 1.0, which leaves an amount unconverted and
    // avoids a division by zero.
    if (rateFrom.empty() || rateTo.empty() || valueTo == 0) return 1.0;
    // With 1.10 stored for EUR and 1.25 for GBP, EUR to GBP is 1.10 / 1.25 = 0.88.
    return std::strtod(rateFrom.c_str(), nullptr) / valueTo;
}

std::optional<std::string> Utilities::fetchExchangeRateFrom(const std::string& from, const std::string& to) {
    // Equal codes need no request. A bad code, a failed request or a refused rate gives no value,
    // and nothing is written to the Currency table here.
    if (from == to) return std::string("1.0");
    if (!isCurrencyCode(from) || !isCurrencyCode(to)) return std::nullopt;
    const auto reply = loadJson(fnd::format("/api/v1/rate/%@/%@", from, to));
    if (!reply || !reply->isDict() || (*reply)["result"].asString() != "success") return std::nullopt;
    const auto rate = parseRate((*reply)["rate"]);
    if (!rate) return std::nullopt;
    return fnd::format("%.6f", *rate);
}

void Utilities::updateAccountExchangeRates(const std::string& codes) {
    std::vector<std::string> asked;
    std::string code;
    std::istringstream list(codes);
    while (std::getline(list, code, ',')) {
        // Spaces are dropped but case is kept, so EUR, gbp, USD asks for EUR and USD only.
        code.erase(std::remove(code.begin(), code.end(), ' '), code.end());
        if (isCurrencyCode(code)) asked.push_back(code);
    }
    const std::string home = BVAppSettings::getNativeCurrency();
    // Without a valid code or a valid home currency no request is sent.
    if (asked.empty() || !isCurrencyCode(home)) return;
    std::string joined;
    for (const auto& c : asked) joined += (joined.empty() ? "" : ",") + c;
    // One request covers all the codes, with the home currency as the target, which is the
    // direction getExchangeRateFrom expects of the table.
    const auto reply = loadJson(fnd::format("/api/v1/rates/%@/%@", joined, home));
    if (!reply || !reply->list()) return;
    for (const auto& element : *reply->list()) {
        const std::string from = element["from"].asString();
        const auto rate = parseRate(element["rate"]);
        // A bad element is skipped and the rest still apply. The code comes from the reply and
        // goes unescaped into the UPDATE, so it is tested again here.
        if (!isCurrencyCode(from) || !rate) continue;
        runSql(
            fnd::format("UPDATE Currency SET exchangeRate = '%@' WHERE code = '%@';", fnd::format("%.6f", *rate), from),
            "Couldn't update exchange rate");
    }
}

void Utilities::setUpHTTPServer() {
    WiFiServer& s = wifiServer();
    std::lock_guard lock(s.mutex);
    if (s.setUp) return;
    // Set before the work, so the setup is tried once per run even if a step fails; failed steps
    // are logged and the next ones still run.
    s.setUp = true;
    fnd::Log::write("setUpHTTPServer");
    const std::string root = getWWWRoot();
    // The old folder goes first, so files left from an earlier run are not kept.
    if (fnd::Files::exists(root) && !fnd::Files::remove(root)) fnd::Log::write("Couldn't delete the WWW root dir");
    if (!fnd::Files::createDirectory(root)) fnd::Log::write("Couldn't create the WWW root dir");
    if (!fnd::Files::copy(fnd::Files::resourcePath("logo.bin"), fnd::Files::join(root, "logo.png")))
        fnd::Log::write("Couldn't copy icon file to www root");
    s.running = false;
    // Addresses are read once, here; a network change later in the run does not reach
    // getWWWIPAddress.
    s.addresses = localhostAdresses::listLocals();
}

std::string Utilities::getWWWRoot() { return fnd::Files::documentsPath("www"); }

std::string Utilities::getWWWIPAddress() {
    WiFiServer& s = wifiServer();
    std::lock_guard lock(s.mutex);
    // The map is empty until setUpHTTPServer has run, and the result is then an empty text.
    if (auto it = s.addresses.find("en0"); it != s.addresses.end()) return it->second;
    // Linux names its Wi-Fi interface otherwise: take the first address that is not loopback.
    for (const auto& [name, address] : s.addresses)
        if (address.rfind("127.", 0) != 0) return address;
    return {};
}

int Utilities::getWWWPort() { return 0; }

// The number is the upload type listed at LedgerHooks::setUploadMode: 0 backup, 1 icons, 2 bank
// file. This start allows no upload.
bool Utilities::startHTTPServer() { return startWiFiServer(false, 0, "startHTTPServer"); }
bool Utilities::startHTTPServerWithPost() { return startWiFiServer(true, 0, "startHTTPServerWithPost"); }
bool Utilities::startHTTPServerWithPostForIcons() { return startWiFiServer(true, 1, "startHTTPServerWithPost"); }
bool Utilities::startHTTPServerWithPostForOFX() { return startWiFiServer(true, 2, "startHTTPServerWithPost"); }

void Utilities::stopHTTPServer() {
    fnd::Log::write("Stop HTTP server");
    WiFiServer& s = wifiServer();
    std::lock_guard lock(s.mutex);
    s.running = false;
}

bool Utilities::isHTTPServerRunning() {
    WiFiServer& s = wifiServer();
    std::lock_guard lock(s.mutex);
    return s.running;
}

namespace {
// One indicator serves the whole app, and a null pointer means that none is shown.
std::shared_ptr<ui::ActivityIndicatorView>& loadingIndicator() {
    static std::shared_ptr<ui::ActivityIndicatorView> indicator;
    return indicator;
}
}  // namespace

void Utilities::showLoadingIndicatorLabel(const std::string&, ui::View& view) {
    auto& indicator = loadingIndicator();
    // A second request while one is shown is ignored, even for another view, until
    // hideLoadingIndicators runs.
    if (indicator) return;
    indicator = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
    indicator->startAnimating();
    const ui::Rect area = view.frame();
    const ui::Rect own = indicator->frame();
    // Centred across the view: a width of 320 and an indicator of 20 give x 150. Views taller than
    // 340 place it at 340, lower ones at 60.
    indicator->setFrame({(area.width - own.width) * 0.5, area.height > 340 ? 340.0 : 60.0, own.width, own.height});
    view.addSubview(indicator);
}

void Utilities::hideLoadingIndicators() {
    auto& indicator = loadingIndicator();
    if (!indicator) return;
    indicator->stopAnimating();
    indicator->removeFromSuperview();
    // Emptying the pointer lets the next request build a new indicator; without it,
    // showLoadingIndicatorLabel would return at once.
    indicator.reset();
}
