/*
 * Turns amounts into text from a money-format state shared by the whole process, and reads and
 * writes the columns of the Settings table. The state sits behind one lock and is built from
 * Settings when first needed; it then stays as built until initCurrency runs again, so a changed
 * locale, currency or showAmountInNumbers column shows only after that call. An amount goes either
 * through a currency formatter or, for Gulf currencies in numbers display, through a plain text of
 * code and number. The column getters further down keep nothing in memory: they query the table on
 * every call.
 */
#include "Classes/ledger/core/BVAppSettings.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "Classes/ledger/core/CurrencyTable.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/DecimalText.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"

namespace {

// The two Gulf groups differ in the decimals of their numbers text: 2 here, 3 for the group below.
// A code in neither group goes through a currency formatter.
bool isTwoDecimalGulf(const std::string& code) { return code == "AED" || code == "QAR" || code == "SAR"; }
bool isThreeDecimalGulf(const std::string& code) { return code == "BHD" || code == "KWD" || code == "OMR"; }

// Guarded by its mutex, which is recursive because ensureBuilt runs initCurrency, and that locks
// again, while the caller already holds it.
struct MoneyState {
    std::recursive_mutex mutex;
    bool built = false;
    // Empty until the first build, so ensureBuilt has to run before it is dereferenced.
    std::optional<fnd::NumberFormatter> home;
    std::string locale;
    std::string nativeCurrency;
    int fractionDigits = 2;
    // The bare setting. numbersMode also needs a Gulf home currency: with the setting on and USD
    // at home, this is true and numbersMode false.
    bool showInNumbers = false;
    bool numbersMode = false;
    // Follows the currency asked for last; kept across rebuilds.
    std::optional<fnd::NumberFormatter> perCurrency;
    // The currency perCurrency was made for; the two change together.
    std::string perCurrencyCode;
    // The decimals of each currency met since the last rebuild: every amount asks for them.
    std::map<std::string, int, std::less<>> decimals;
    // Not derived from Settings, so a rebuild leaves it as it is.
    bool colorChange = false;
};

// A function-local static is constructed on first use, and the language guarantees that this
// happens once even when threads race for it.
MoneyState& money() {
    static MoneyState s;
    return s;
}

// Caller holds the lock.
void ensureBuilt(MoneyState& s) {
    if (!s.built) BVAppSettings::initCurrency();
}

// The decimals amount texts carry for a currency formatter's fraction digits.
int shownDecimals(int digits) { return digits == 0 || digits == 1 || digits == 3 ? digits : 2; }

// Digits other than 0, 1 and 3 fall back to 2: 3 gives "%.3f", while 4 gives "%.2f".
std::string amountFormatFor(int digits) { return "%." + std::to_string(shownDecimals(digits)) + "f"; }

// Any code outside the two-decimal group gets 3 decimals, so callers test for a Gulf currency
// first.
std::string gulfNumbersText(const std::string& code, double amount) {
    return fnd::format("%@ %@", code, fnd::DecimalText::plain(amount, isTwoDecimalGulf(code) ? 2 : 3));
}

// The column name goes into the statement as raw SQL, so pass only fixed column names here, never
// text that came from a person.
std::string readSetting(const char* column) {
    return Utilities::getSingleValueFromSql(fnd::sql("SELECT %@ FROM Settings;", fnd::SqlFragment(column)),
                                            fnd::format("Couldn't get %s", column));
}

// Text that doesn't start with a number, the empty text included, reads as 0.
int readIntSetting(const char* column) {
    return static_cast<int>(std::strtol(readSetting(column).c_str(), nullptr, 10));
}

bool writeSetting(const std::string& sql, const char* message) { return Utilities::runSql(sql, message); }

std::string currencyLocale(const std::string& code) {
    return Utilities::getSingleValueFromSql(fnd::sql("SELECT locale FROM Currency WHERE code = %@;", code),
                                            "Couldn't get currency locale");
}

}  // namespace

// The lock is held for the whole rebuild, so another thread sees the old state or the new one,
// never a new currency with the previous formatter.
void BVAppSettings::initCurrency() {
    MoneyState& s = money();
    std::lock_guard lock(s.mutex);
    s.locale = readSetting("locale");
    s.home = fnd::NumberFormatter::currencyStyle(s.locale);
    s.nativeCurrency = readSetting("currency");
    // Taken from the formatter just made, so the digits follow the locale column and not the
    // currency code.
    s.fractionDigits = s.home->maximumFractionDigits();
    s.showInNumbers = readSetting("showAmountInNumbers") == "Y";
    s.numbersMode = s.showInNumbers && (isTwoDecimalGulf(s.nativeCurrency) || isThreeDecimalGulf(s.nativeCurrency));
    // Currencies' locales come from the ledger's own table: a formatter made for another ledger goes.
    s.perCurrency.reset();
    s.perCurrencyCode.clear();
    s.decimals.clear();
    // Set last: if the first build is cut short by an exception, the flag stays false and the next
    // caller builds again.
    s.built = true;
}

std::string BVAppSettings::getNativeCurrency() {
    MoneyState& s = money();
    std::lock_guard lock(s.mutex);
    ensureBuilt(s);
    return s.nativeCurrency;
}

// Returns a copy made under the lock, so the caller can go on using it while another thread
// rebuilds the state.
fnd::NumberFormatter BVAppSettings::getCurrencyStyle() {
    MoneyState& s = money();
    std::lock_guard lock(s.mutex);
    ensureBuilt(s);
    return *s.home;
}

std::string BVAppSettings::getCurrencySymbol() { return getCurrencyStyle().currencySymbol(); }

// The home formatter's own digits, not limited to the four formats: for 4 this answers 4, while
// getcFormatDecimals answers 2.
int BVAppSettings::getCurrencyFractionalDigits() {
    MoneyState& s = money();
    std::lock_guard lock(s.mutex);
    ensureBuilt(s);
    return s.fractionDigits;
}

std::string BVAppSettings::getcFormat() { return amountFormatFor(getCurrencyFractionalDigits()); }

std::string BVAppSettings::getCurrencyFormat() { return "%@ " + getcFormat(); }

std::string BVAppSettings::getcFormatInitialValue() { return fnd::format(getcFormat(), 0.0); }

std::string BVAppSettings::getLocale() {
    MoneyState& s = money();
    std::lock_guard lock(s.mutex);
    ensureBuilt(s);
    return s.locale;
}

// In numbers mode the home currency is a Gulf one, but the decimals still come from the home
// formatter rather than from the Gulf group.
std::string BVAppSettings::getPrintStringForAmount(double amount) {
    MoneyState& s = money();
    std::lock_guard lock(s.mutex);
    ensureBuilt(s);
    if (s.numbersMode)
        return fnd::format("%@ %@", s.nativeCurrency, fnd::DecimalText::plain(amount, shownDecimals(s.fractionDigits)));
    return s.home->string(amount);
}

namespace {

// Caller holds the lock. The per-currency formatter set up for `currency`.
const fnd::NumberFormatter& formatterFor(MoneyState& s, const std::string& currency) {
    // Holds one formatter at a time. A run of amounts in one currency reuses it; alternating
    // between two currencies looks up the locale and makes a formatter on every switch.
    if (!s.perCurrency || s.perCurrencyCode != currency) {
        std::string locale = currencyLocale(currency);
        // The table may lack a locale for this code, so it is asked to add one and then read
        // again. The second read can still come back empty.
        if (locale.empty()) {
            CurrencyTable::addLocaleForCurrency(currency);
            locale = currencyLocale(currency);
        }
        // A currency with no known locale takes the default one, never the last currency's formatter.
        s.perCurrency = fnd::NumberFormatter::currencyStyle(locale);
        s.perCurrencyCode = currency;
    }
    // The reference points into the shared slot: the next call for another currency, or a rebuild,
    // replaces what it refers to. Use it at once and under the lock.
    return *s.perCurrency;
}

// Both the home currency, through numbersMode, and the currency shown must be Gulf ones.
bool isNumbersModeCurrency(const MoneyState& s, const std::string& currency) {
    return s.numbersMode && (isTwoDecimalGulf(currency) || isThreeDecimalGulf(currency));
}

// Caller holds the lock. Reads the numbers mode as it stands: before the first build it is off.
std::string inCurrency(MoneyState& s, double value, const std::string& currency) {
    if (isNumbersModeCurrency(s, currency)) return gulfNumbersText(currency, value);
    return formatterFor(s, currency).string(value);
}

// Caller holds the lock. An account without a currency counts in the home currency.
std::string accountCurrency(MoneyState& s, const std::string& currency) {
    if (!currency.empty()) return currency;
    ensureBuilt(s);
    return s.nativeCurrency;
}

// Caller holds the lock. The decimals amounts in `code` are kept and shown with: its own formatter's,
// and for the device's own currency, which has no row of its own, the home format's.
int currencyDecimals(MoneyState& s, const std::string& code) {
    // Must come before the lookup: a first build clears the decimals map and sets the
    // fractionDigits used below.
    ensureBuilt(s);
    if (const auto known = s.decimals.find(code); known != s.decimals.end()) return known->second;
    // The first entry of the built-in list stands for the device's own currency, so that list must
    // not be empty.
    const bool deviceOwn = code == CurrencyTable::builtInCurrencies().front().code;
    // Asking formatterFor also leaves the shared slot set to this currency, so formatting an
    // amount in it right afterwards needs no new formatter.
    const int decimals = deviceOwn ? shownDecimals(s.fractionDigits) : formatterFor(s, code).maximumFractionDigits();
    s.decimals.emplace(code, decimals);
    return decimals;
}

}  // namespace

// Text that doesn't start with a number counts as 0. Unlike account amounts, the value is not
// rounded to the currency's decimals before it reaches the formatter.
std::string BVAppSettings::getPrintStringForAmount(const std::string& amount, const std::string& currency) {
    MoneyState& s = money();
    std::lock_guard lock(s.mutex);
    return inCurrency(s, std::strtod(amount.c_str(), nullptr), currency);
}

namespace {

// Caller holds the lock. The show-in-numbers flag applies here whatever the home currency. An account's
// amount is rounded to its own currency's decimals, as the ledger keeps it, whatever the home currency's.
std::string accountAmountText(MoneyState& s, double amount, const std::string& code) {
    // An empty code becomes the home currency first, so the Gulf test and the decimals below work
    // on a real code.
    const std::string currency = accountCurrency(s, code);
    if (s.showInNumbers && (isTwoDecimalGulf(currency) || isThreeDecimalGulf(currency)))
        return gulfNumbersText(currency, amount);
    ensureBuilt(s);
    // Rounding comes before formatting: in a currency with 0 decimals, 1234.4 reaches the
    // formatter as 1234.
    return inCurrency(s, fnd::DecimalText::rounded(amount, currencyDecimals(s, currency)), currency);
}

}  // namespace

std::string BVAppSettings::getPrintStringForAccountAmount(double amount, const std::string& currency) {
    MoneyState& s = money();
    std::lock_guard lock(s.mutex);
    return accountAmountText(s, amount, currency);
}

int BVAppSettings::getFractionDigitsForCurrency(const std::string& currency) {
    MoneyState& s = money();
    std::lock_guard lock(s.mutex);
    return currencyDecimals(s, accountCurrency(s, currency));
}

int BVAppSettings::getcFormatDecimals() { return shownDecimals(getCurrencyFractionalDigits()); }

// One lock spans both texts, so a rebuild on another thread can't fall between them and give the
// pair two different formats.
std::pair<std::string, std::string> BVAppSettings::getPrintStringsForAccountAmounts(double first, double second,
                                                                                    const std::string& currency) {
    MoneyState& s = money();
    std::lock_guard lock(s.mutex);
    std::string firstText = accountAmountText(s, first, currency);
    return {std::move(firstText), accountAmountText(s, second, currency)};
}

std::string BVAppSettings::getEmail() { return readSetting("email"); }
bool BVAppSettings::updateEmail(const std::string& email) {
    return writeSetting(fnd::sql("UPDATE settings SET email = %@;", email), "Couldn't update email");
}

// Only a stored 1 means on; an empty or any other value reads as off.
bool BVAppSettings::getPasswordOnOff() { return readIntSetting("passwordOnOff") == 1; }
bool BVAppSettings::setPasswordOnOff(bool on) {
    return writeSetting(fnd::sql("UPDATE settings SET passwordOnOff = %d;", on ? 1 : 0),
                        "Couldn't update password OnOff");
}

std::string BVAppSettings::getPassword() { return readSetting("password"); }
bool BVAppSettings::setPassword(const std::string& password) {
    // The passcode is bound, so a failure is logged without it.
    return Utilities::runSecretSql("UPDATE settings SET password = ?;", {password}, "Couldn't update password");
}

std::string BVAppSettings::getPasswordEmail() { return readSetting("passwordEmail"); }
bool BVAppSettings::setPasswordEmail(const std::string& email) {
    return writeSetting(fnd::sql("UPDATE settings SET passwordEmail = %@;", email), "Couldn't update password email");
}

double BVAppSettings::getInitialBudget() { return std::strtod(readSetting("initialBudget").c_str(), nullptr); }
bool BVAppSettings::updateBudget(double budget) {
    return writeSetting(fnd::sql("UPDATE Settings SET initialBudget = %f;", budget), "Couldn't update budget");
}

int BVAppSettings::getImageResolution() { return readIntSetting("imageResolution"); }
bool BVAppSettings::setImageResolution(int resolution) {
    return writeSetting(fnd::sql("UPDATE settings SET imageResolution = %d;", resolution),
                        "Couldn't update image resolution");
}

int BVAppSettings::getDeleteExpenseAfter() { return readIntSetting("deleteExpenseAfter"); }
bool BVAppSettings::setDeleteExpenseAfter(int months) {
    return writeSetting(fnd::sql("UPDATE settings SET deleteExpenseAfter = %d;", months),
                        "Couldn't update deleteExpenseAfter period");
}

int BVAppSettings::getDeleteReceiptAfter() { return readIntSetting("deleteReceiptAfter"); }
bool BVAppSettings::setDeleteReceiptAfter(int months) {
    return writeSetting(fnd::sql("UPDATE settings SET deleteReceiptAfter = %d;", months),
                        "Couldn't update deleteReceiptAfter period");
}

int BVAppSettings::getDebugFlag() { return readIntSetting("debugFlag"); }
bool BVAppSettings::setDebugFlag(int flag) {
    return writeSetting(fnd::sql("UPDATE settings SET debugFlag = %d;", flag), "Couldn't update debugFlag");
}

int BVAppSettings::getScreenMajor() { return readIntSetting("screenMajor"); }
bool BVAppSettings::setScreenMajor(int screen) {
    return writeSetting(fnd::sql("UPDATE settings SET screenMajor = %d;", screen), "Couldn't update screenMajor");
}

// Shifts the section's four bits to the bottom and masks off the rest. With 801 stored (hex 321),
// section 1 gives 801 >> 4 = 50, and 50 & 15 = 2. An invalid section answers 0, the same as a
// section whose choice is 0.
int BVAppSettings::getScreenMinorforSection(int section) {
    if (section < 0 || section > 6) return 0;
    return (readIntSetting("screenMinor") >> (4 * section)) & 15;
}

bool BVAppSettings::setScreenMinor(int value, int section) {
    // Seven sections of four bits use 28 bits, so the packed value always fits a positive int; a
    // section 7 would reach the sign bit.
    if (section < 0 || section > 6) return false;
    const unsigned shift = 4u * static_cast<unsigned>(section);
    unsigned stored = static_cast<unsigned>(readIntSetting("screenMinor"));
    // Clears the section's four bits, then puts the new ones in, leaving the other sections alone.
    // With hex 321 stored, value 5 for section 1 gives hex 301, then hex 351 (849). Only the low
    // four bits of the value are kept, so 17 is stored as 1.
    stored = (stored & ~(15u << shift)) | ((static_cast<unsigned>(value) & 15u) << shift);
    return writeSetting(fnd::sql("UPDATE settings SET screenMinor = %d;", static_cast<int>(stored)),
                        "Couldn't update screenMinor");
}

int BVAppSettings::getMonthlyCycleStart() { return readIntSetting("monthlyCycleStart"); }
bool BVAppSettings::setMonthlyCycleStart(int day) {
    return writeSetting(fnd::sql("UPDATE settings SET monthlyCycleStart = %d;", day),
                        "Couldn't update monthlyCycleStart");
}

// Needs no ensureBuilt, because the flag doesn't depend on Settings; the lock alone protects it.
bool BVAppSettings::doColorChange() {
    MoneyState& s = money();
    std::lock_guard lock(s.mutex);
    return s.colorChange;
}

void BVAppSettings::setColorChange(bool change) {
    MoneyState& s = money();
    std::lock_guard lock(s.mutex);
    s.colorChange = change;
}
