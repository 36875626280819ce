#pragma once
// The SQL access API over the one database connection, the Documents folders, dates and captions,
// option lists, exchange-rate look-ups and the Wi-Fi server controls.
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/core/Rate.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/Value.h"

struct sqlite3;
namespace ui {
class View;
}

class Utilities {
public:
    // ---- SQL access and the database folders ----
    static sqlite3* theDateBase();
    static bool initializeDb();
    static std::string getSingleValueFromSql(const std::string& sql, const std::string& errorMsg);
    static std::vector<std::string> getMultiValuesFromSql(const std::string& sql, const std::string& errorMsg);
    static bool runSql(const std::string& sql, const std::string& error);
    // Runs one statement that carries secrets (a passcode, a pass phrase, a password): `sql` holds a
    // "?" for each, and the values are bound, never written into the text, so a failure is logged
    // as "message: statement [error]." without them.
    static bool runSecretSql(const std::string& sql, const std::vector<std::string>& secrets, const std::string& error);
    static void closeDataBase();
    static std::string theReceiptsDir();
    static std::string theIconsDir();
    static std::string theImportDir();
    static void cleanUpImportDir();
    static void doRoutineOneTimeWork(fnd::Timer* timer);
    // Closes the connection and forgets it without reopening (the file is about to be replaced or
    // removed); the next SQL call opens it again through the lazy open.
    static void detachDataBase();

    // ---- Dates, captions, option lists, exchange rates, Wi-Fi server controls ----
    // Date texts are "yyyy-MM-dd"; "today" is SQLite's local date. Captions follow the device's locale
    // (money alone follows the home currency's); a text that does not parse gives an empty caption or nullopt.
    static std::string getCurDateAsDD();
    static std::string getTomorrowAsDD();
    static std::string getTomorrowMonth();
    static std::string getTomorrowMonthPlus1();
    static std::string getCurDay();
    static std::string getMMDDFromDate(const std::string& date);
    static std::string getDDFromDate(const std::string& date);
    static std::string getMMMYYYYFromDate(const std::string& date);
    static std::string getLocaleDateFromDate(const std::string& date);
    static std::string getLocaleDateFromTimestamp(const std::string& timestamp);
    static std::string getLocaleMediumDateFromDate(const std::string& date);
    static std::string getLocaleMediumDateFromNSDate(fnd::Date date);
    // The local day of a moment written with an ICU date pattern ("EEEE, LLLL dd, yyyy").
    static std::string getLocaleTextFromNSDate(fnd::Date date, const std::string& pattern);
    static std::string getLocaleTodaysDate();
    // Month n is the first day of the month n months from the current one.
    static std::string getMonthAsMMMYYYY(int n);
    static std::string getMonthAsLLLLYYYY(int n);
    static std::string getMonthAsM(int n);
    static std::string getMonthAsMMMYY(int n);
    // A date as "dd LLL yyyy" (the dashboard cycle's captions).
    static std::string getDDLLLYYYYFromDate(const std::string& date);
    // A date as "dd LLL" (the dashboard chart's points of cycles other than monthly) and as "LLL dd".
    static std::string getDDLLLFromDate(const std::string& date);
    static std::string getLLLDDFromDate(const std::string& date);
    // Days of month n's month number, February always 29.
    static int getMaxDayForMonth(int n);
    // Range captions of two medium-style texts, or of two date texts.
    static std::string getStartEndStringForStart(const std::string& start, const std::string& end);
    static std::string getStartEndStringForStart2(const std::string& start, const std::string& end);
    static std::optional<fnd::Date> getNSDateFromMediumStringDate(const std::string& text);
    static std::string getSQLiteDateFromMediumDate(const std::string& text);
    static std::optional<fnd::Date> getNSDateFromSQLiteDate(const std::string& date);
    static std::string getSQLiteDateFromNSDate(fnd::Date date);
    static std::vector<std::string> getMonthSymbols();
    // The device locale's abbreviated weekday names, Sunday first, and its first weekday (1
    // Sunday, 2 Monday, ...).
    static std::vector<std::string> getShortWeekdaySymbols();
    static int getFirstWeekday();
    static bool isDateInFuture(const std::string& date);

    // Option lists (localised once per process) and the value tables of the same index.
    static const std::vector<std::string>& getRecurringOptions();
    static const std::vector<std::string>& getBudgetCycleOptions();
    static const std::vector<std::string>& getStartPageOptions();
    static const std::vector<std::string>& getForecastOptions();
    static const std::vector<std::string>& getAccountForecastOptions();
    static const std::vector<std::string>& getEntryDeleteOptions();
    static const std::vector<std::string>& getBillReminderBefore();
    static const std::vector<std::string>& getBillReminderAt();
    static const std::vector<std::string>& getReportTypes();
    static const std::vector<std::string>& getReportTranTypes();
    static const std::vector<std::string>& getMailerTypes();
    static const std::vector<std::string>& getHomeScreenStyles();
    static const std::vector<std::string>& getAccountTypes();
    static const std::vector<std::string>& getAccountTypesValues();
    static const std::vector<std::string>& getPortraitScreenStyles();
    static const std::vector<std::string>& getDropboxBackupFreqValues();
    // By device kind: "Orange", then "iOS" (phones of at least 1,136 pixels) or "Black" (tablets),
    // then "Blue"; a smaller phone gets "Orange" and "iOS" only.
    static const std::vector<std::string>& getColorSchemeList();
    // SQLite date modifiers by frequency code 0 to 11.
    static const std::vector<std::string>& getBudgetOffsets();
    static const std::vector<int>& getForecastPeriods();
    static const std::vector<int>& getAccountForecastPeriods();
    static const std::vector<int>& getEntryDeletePeriods();

    // Exchange rates. A Currency rate is one unit in the home currency; the home currency (and "")
    // is 1. A currency without a positive stored rate has no known rate: knownExchangeRateFrom answers
    // nothing for it (unless both sides are the same currency): no total counts its amounts, and
    // no form converts into or out of it until the person gives its rate. The service
    // (setting EXCHANGE_RATE_URL) answers no rate on any failure, else the rate as it sent it, as
    // plain decimal text (Rate::plain). Rates are decimals as stored: a rate between two foreign
    // currencies is their quotient, exactly, and none when that is beyond what a rate keeps.
    static std::optional<Rate> rateToHome(const std::string& code);
    static std::optional<Rate> knownExchangeRateFrom(const std::string& from, const std::string& to);
    static std::optional<std::string> fetchExchangeRateFrom(const std::string& from, const std::string& to);
    // Refreshes the stored rates of the comma-separated codes; a failed look-up changes nothing.
    static void updateAccountExchangeRates(const std::string& codes);

    // Wi-Fi transfer server controls. The server listens only between a start and a stop, on the
    // Wi-Fi address (setting WIFI_ADDRESS instead, when set); a stop empties the web root but for its
    // logo. Uploads over WIFI_MAX_UPLOAD_BYTES (default 1 GiB) are refused.
    static void setUpHTTPServer();
    static std::string getWWWRoot();
    static std::string getWWWIPAddress();
    static int getWWWPort();
    // The code every path of the running server starts with ("" while stopped).
    static std::string getWWWAccessCode();
    // `format` filled with the address and the port, its "http://ADDRESS:PORT/" carrying the access
    // code; nullopt without a Wi-Fi address.
    static std::optional<std::string> getWWWAddressLine(const std::string& format);
    static bool startHTTPServer();
    static bool startHTTPServerWithPost();
    static bool startHTTPServerWithPostForIcons();
    static bool startHTTPServerWithPostForOFX();
    static void stopHTTPServer();
    static bool isHTTPServerRunning();

    // The one loading indicator: a grey spinner centred across the view (the text is not shown).
    static void showLoadingIndicatorLabel(const std::string& text, ui::View& view);
    static void hideLoadingIndicators();
};
