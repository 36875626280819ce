#include "Classes/ledger/core/db.h"

#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unicode/locid.h>
#include <unicode/ucurr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/PropertyList.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/foundation/SqliteClock.h"

namespace {

constexpr const char* kDatabaseFile = "brivane.db";
constexpr const char* kVersionFile = "version.plist";
constexpr const char* kSeedResource = "brivane.db";
constexpr const char* kShortVersionString = "1.0";
constexpr const char* kUpgradeMessage = "Couldn't upgrade schema";

struct State {
    std::mutex mutex;
    sqlite3* handle = nullptr;
    std::string rememberedVersion = "0";
    std::optional<db::Alert> pendingUpgradeAlert;
    bool chainReachedCurrent = false;
    // Why the file cannot serve as the ledger ("" when it can), and the last reason reported.
    std::string ledgerProblem;
    std::string reportedProblem;
};

State& state() {
    static State s;
    return s;
}

void present(const db::Alert& alert) { LedgerHooks::showAlert({alert.title, alert.message, alert.button, {}, {}}); }

bool deviceIsTablet() { return LedgerHooks::isTablet(); }

// The integer value of a version text: leading digits, 0 when there are none.
int integerValue(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

bool isFreshInstall() { return db::oldVersion() == 0; }

// The connection keeps a write-ahead log and a page cache that holds a ledger of 100,000 expenses
// with its account movements and indexes (the benchmarks' ledger of 100,000 expenses, 20,000 income
// entries and 10,000 transfers takes 26 MB). An empty file (a ledger not yet copied from the seed) or
// one that is no database is left as it is: the log would write into it.
void useWriteAheadLog(sqlite3* handle) {
    sqlite3_exec(handle, "PRAGMA cache_size = -65536;", nullptr, nullptr, nullptr);
    const std::string pages = db::singleValue(handle, "PRAGMA page_count;");
    if (pages.empty() || pages == "0") return;
    char* error = nullptr;
    if (sqlite3_exec(handle, "PRAGMA journal_mode = WAL;", nullptr, nullptr, &error) != SQLITE_OK)
        fnd::logf("Couldn't switch the ledger to write-ahead logging [%s].", error ? error : "");
    sqlite3_free(error);
}

// ---- Whether the file can serve as the ledger ----

// The reason of the library's last failure on `handle`, with the system's own when there is one.
std::string sqliteReason(sqlite3* handle) {
    std::string reason = handle ? sqlite3_errmsg(handle) : "out of memory";
    if (const int error = handle ? sqlite3_system_errno(handle) : 0)
        reason += fnd::format(" (%@)", std::strerror(error));
    return reason;
}

// Reads the table list of an existing file without creating anything: a file that is no SQLite
// database, or one without the Settings table every ledger has, is no ledger.
std::string problemOfDatabaseFile(const std::string& path) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> handle(raw, sqlite3_close_v2);
    fnd::SqlStatement stmt(
        handle.get(), "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'Settings' COLLATE NOCASE;");
    const bool read = stmt.ok() && stmt.step();
    if (!read) return fnd::format("%@ cannot be read: %@", path, sqliteReason(handle.get()));
    if (stmt.columnInt(0) == 0) return fnd::format("%@ is not a Brivane ledger: it has no Settings table", path);
    return {};
}

// Why Documents/brivane.db cannot serve as the ledger; "" when it can, or when it is still to be
// made from the seed (missing or empty).
std::string diagnoseLedger() {
    const std::string folder = fnd::Files::documentsDir();
    if (!fnd::Files::isDirectory(folder)) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (!fnd::Files::isDirectory(folder))
            return fnd::format("The Documents folder %@ cannot be made: %@", folder,
                               error ? error.message() : std::string("Not a directory"));
    }
    if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0)
        return fnd::format("The Documents folder %@ cannot be written: %@", folder, std::strerror(errno));
    const std::string path = db::databasePath();
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0)
        return errno == ENOENT ? std::string() : fnd::format("%@ cannot be read: %@", path, std::strerror(errno));
    if (!S_ISREG(file.st_mode)) return fnd::format("%@ is not a file", path);
    if (file.st_size == 0) return {};
    if (::access(path.c_str(), R_OK | W_OK) != 0)
        return fnd::format("%@ cannot be opened: %@", path, std::strerror(errno));
    return problemOfDatabaseFile(path);
}

// Remembers why the ledger cannot be used, so the raw open leaves the file alone, and says so
// (log and alert) unless this reason was said already.
void refuseLedger(const std::string& problem) {
    {
        std::lock_guard lock(state().mutex);
        state().ledgerProblem = problem;
        if (problem.empty() || problem == state().reportedProblem) return;
        state().reportedProblem = problem;
    }
    fnd::logf("Couldn't open the ledger: %@", problem);
    present({L("Couldn't open the ledger"), fnd::format("%@\n\n%@", problem, L("The file has been left as it is.")),
             L("OK")});
}

// ---- Statement helpers of the steps ----

void upgrade(const std::string& sql) { db::runSql(sql, kUpgradeMessage); }

void addColumn(const char* table, const char* column, const char* type) {
    upgrade(fnd::sql("ALTER TABLE %@ ADD COLUMN %@ %@;", fnd::SqlFragment(table), fnd::SqlFragment(column),
                     fnd::SqlFragment(type)));
}

void beginTransaction() { db::runSql("BEGIN TRANSACTION;", "Couldn't begin transaction"); }
void commitTransaction() { db::runSql("COMMIT TRANSACTION;", "Couldn't commit transaction"); }

// The ledger keeps the version it has reached in its own file: written inside a step's transaction,
// it commits with the step, so a step that stopped half-way runs again and a finished one never does.
void recordVersion(int version) {
    db::runSql(fnd::sql("PRAGMA user_version = %d;", version), "Couldn't record the ledger's version");
}

sqlite3_int64 lastInsertRowId() {
    sqlite3* handle = db::getDateBase();
    return handle ? sqlite3_last_insert_rowid(handle) : 0;
}

// The row just inserted into the table was made on this device: its device key is its own key.
sqlite3_int64 keepKeyAsDeviceKey(const char* table, const char* message) {
    const sqlite3_int64 key = lastInsertRowId();
    db::runSql(fnd::sql("UPDATE %@ SET deviceKey = %d WHERE key = %d;", fnd::SqlFragment(table), key, key), message);
    return key;
}

bool tableExists(const std::string& table) {
    return !db::getSingleValueFromSql(
                fnd::sql("SELECT name FROM sqlite_master WHERE type = 'table' AND name = %@;", table),
                "Couldn't look for table")
                .empty();
}

bool columnExists(const std::string& table, const std::string& column) {
    fnd::SqlStatement stmt(db::getDateBase(), fnd::sql("PRAGMA table_info(%@);", table));
    while (stmt.step())
        if (stmt.columnText(1) == column) return true;
    return false;
}

// A value read from one table to be written into another statement: numbers keep SQLite's own
// text form, NULL stays NULL, and anything else goes in as a quoted literal.
fnd::SqlFragment sqlNumberOrLiteral(const fnd::SqlStatement& stmt, int column) {
    switch (sqlite3_column_type(stmt.get(), column)) {
        case SQLITE_NULL:
            return fnd::SqlFragment("NULL");
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return fnd::SqlFragment(stmt.columnText(column));
        default: {
            const std::string text = stmt.columnText(column);
            char* end = nullptr;
            std::strtod(text.c_str(), &end);
            const bool numeric =
                !text.empty() && end && *end == '\0' && text.find_first_not_of("0123456789+-.eE ") == std::string::npos;
            return fnd::SqlFragment(numeric ? text : fnd::sqlLiteral(text));
        }
    }
}

// A SQLite datetime text "yyyy-MM-dd HH:mm:ss"; anything else reads as no date.
bool isDateTimeText(const std::string& text) {
    static constexpr const char* kShape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != std::char_traits<char>::length(kShape)) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
    }
    return true;
}

struct DeviceLocale {
    std::string currencyCode;
    std::string identifier;
};

// The device's locale and the currency a currency formatter of that locale would show.
DeviceLocale deviceLocale() {
    const icu::Locale& locale = icu::Locale::getDefault();
    DeviceLocale result;
    const std::string language = locale.getLanguage();
    const std::string country = locale.getCountry();
    result.identifier = country.empty() ? language : language + "_" + country;
    UErrorCode status = U_ZERO_ERROR;
    UChar code[4] = {};
    ucurr_forLocale(locale.getName(), code, 4, &status);
    if (U_SUCCESS(status))
        for (int i = 0; i < 3 && code[i]; ++i) result.currencyCode += static_cast<char>(code[i]);
    return result;
}

// ---- Step 2: the first run of the day, decided once per process ----
bool firstRunTested = false;
bool firstRunOfDay = false;

void decideFirstRunOfDay() {
    if (firstRunTested) return;
    firstRunTested = true;
    const std::string lastRun =
        db::getSingleValueFromSql("select datetime(lastRun, 'start of day') from settings;", kUpgradeMessage);
    const std::string now = db::getSingleValueFromSql("select datetime('now', 'localtime');", kUpgradeMessage);
    const std::string today =
        db::getSingleValueFromSql(fnd::sql("select datetime(%@, 'start of day');", now), kUpgradeMessage);
    // A missing or unreadable date compares as the same day.
    const int order = isDateTimeText(lastRun) && isDateTimeText(today) ? lastRun.compare(today) : 0;
    if (order > 0) {
        fnd::Log::write("Strange: LastRun time later than current time");
    } else if (order < 0) {
        firstRunOfDay = true;
        fnd::Log::write("First run for the day");
    } else {
        firstRunOfDay = false;
        fnd::Log::write("Not the first run for the day");
    }
}

// ---- Statements of the tables the steps create ----
constexpr const char* kCreateAccount =
    "CREATE TABLE Account (key INTEGER PRIMARY KEY, name TEXT, icon TEXT, accountType TEXT, balance REAL DEFAULT "
    "0.00, deleteOK CHAR(1) DEFAULT 'Y');";
constexpr const char* kCreateAccountLog =
    "CREATE TABLE AccountLog(key INTEGER PRIMARY KEY, accountKey INTEGER, timeStamp DATETIME, transType INTEGER, "
    "transKey INTEGER, transAmount REAL, newBalance REAL);";
constexpr const char* kCreatePayee =
    "CREATE TABLE Payee (key INTEGER PRIMARY KEY, name TEXT, accountNum TEXT, phoneNum TEXT, webURL TEXT);";
constexpr const char* kCreateBill =
    "CREATE TABLE Bill (key INTEGER PRIMARY KEY, payeeKey INTEGER, amount REAL, dueDate  DATE, paid CHAR(1) "
    "DEFAULT 'Y', expenseKey INTEGER);";
constexpr const char* kCreateRecurringTransfer =
    "CREATE TABLE RecurringTransfer(key INTEGER PRIMARY KEY, name TEXT, fromAccount INTEGER, toAccount INTEGER, "
    "amount REAL DEFAULT 0.00, timesAYear INTEGER, nextGenDate DATE, modulus INTEGER, notes TEXT);";
constexpr const char* kCreateSyncInfo =
    "CREATE TABLE SyncInfo (inAGroup CHAR(1), groupName TEXT, password TEXT, passwordEmail TEXT, lastUpdateSeq "
    "INTEGER, enforceRestrictions CHAR(1), lastSync DATETIME);";
constexpr const char* kCreateDeviceInfo =
    "CREATE TABLE DeviceInfo(key INTEGER PRIMARY KEY, deviceId TEXT, deviceName TEXT, isActive CHAR(1), isPrimary "
    "CHAR(1));";
constexpr const char* kCreateSyncUpdate =
    "CREATE TABLE SyncUpdate(key INTEGER PRIMARY KEY, updateType TEXT, uuid TEXT, payload TEXT);";
constexpr const char* kCreateRecurringExpense =
    "CREATE TABLE RecurringExpense (key INTEGER PRIMARY KEY, subCatKey INTEGER, catKey INTEGER, amount TEXT, "
    "timesAYear INTEGER, nextGenDate DATE, modulus INTEGER, payFrom INTEGER, payee INTEGER, notes TEXT, "
    "deviceIdKey INTEGER, deviceKey INTEGER);";
constexpr const char* kCreateBudget =
    "CREATE TABLE Budget(key INTEGER PRIMARY KEY, catKey INTEGER, subCatKey INTEGER, month INTEGER, year INTEGER, "
    "amount TEXT);";
constexpr const char* kCreateRecurringBill =
    "CREATE TABLE RecurringBill (key INTEGER PRIMARY KEY, billType INTEGER DEFAULT 0, payeeOrAccountKey INTEGER, "
    "amount TEXT, nextGenDate  DATE, recurringIndex INTEGER, modulus INTEGER, deviceIdKey INTEGER, deviceKey "
    "INTEGER);";
constexpr const char* kCreateTransfer =
    "CREATE TABLE Transfer(key INTEGER PRIMARY KEY, transferDate DATE, fromAccount INTEGER, toAccount INTEGER, "
    "amount REAL DEFAULT 0.00, notes TEXT, billKey INTEGER DEFAULT 0, deviceIdKey INTEGER, deviceKey INTEGER);";
constexpr const char* kCreateAccountTrans =
    "CREATE TABLE AccountTrans(key INTEGER PRIMARY KEY, accountKey INTEGER, timeStamp DATETIME, transType INTEGER, "
    "transKey INTEGER, transDate DATE, transAmount REAL, checked CHAR(1) DEFAULT 'N');";
constexpr const char* kCreateBudgetSettings =
    "CREATE TABLE BudgetSettings(key INTEGER PRIMARY KEY, budgetType CHAR(1) DEFAULT 'E', catKey INTEGER, "
    "subCatKey INTEGER, cycle INTEGER, startDate DATE, endDate DATE, amount TEXT, rolloverOnOff CHAR(1) DEFAULT "
    "'N', rolloverBalance TEXT, modulus INTEGER, deviceIdKey INTEGER, deviceKey INTEGER);";
constexpr const char* kCreateBudgetHistory =
    "CREATE TABLE BudgetHistory(key INTEGER PRIMARY KEY, budgetType CHAR(1) DEFAULT 'E', catKey INTEGER, subCatKey "
    "INTEGER, startDate DATE, endDate DATE, amount TEXT, rolloverBalance TEXT, rolloverOnOff CHAR(1));";
constexpr const char* kCreateCurrency =
    "CREATE TABLE Currency (key INTEGER PRIMARY KEY, name TEXT, code TEXT, locale TEXT, exchangeRate TEXT);";
constexpr const char* kCreateBudgetFuture =
    "CREATE TABLE BudgetFuture(key INTEGER PRIMARY KEY, catKey INTEGER, subCatKey INTEGER, cycle INTEGER, "
    "startDate DATE, endDate DATE, amount TEXT);";
constexpr const char* kCreateFITrans =
    "CREATE TABLE FITrans (key INTEGER PRIMARY KEY, accountKey INTEGER, fiTID TEXT, trnType TEXT, datePosted TEXT, "
    "trnAmount TEXT, sic TEXT, name TEXT, processState CHAR(1) DEFAULT 'U', processAs INTEGER, catKey INTEGER, "
    "subCatKey INTEGER, payeeKey INTEGER, account2Key INTEGER);";
constexpr const char* kCreateFIHints =
    "CREATE TABLE FIHints (key INTEGER PRIMARY KEY, accountKey INTEGER, name TEXT, trnType INTEGER, processAs "
    "INTEGER, catKey INTEGER, subCatKey INTEGER, payeeKey INTEGER, account2Key INTEGER);";

// ---- Default categories of a fresh install ----
struct DefaultSubCategory {
    const char* name;
    const char* icon;
    int expenseType;
};
struct DefaultCategory {
    const char* name;
    const char* icon;
    std::vector<DefaultSubCategory> subCategories;
};

const std::vector<DefaultCategory>& defaultCategories() {
    static const std::vector<DefaultCategory> categories = {
        {"Home/Rent",
         "Home.png",
         {{"Mortgage", "Home.png", 0},
          {"Mortgage-2nd", "Home.png", 0},
          {"Rent", "Home.png", 0},
          {"Association fee", "Home.png", 0},
          {"Property tax", "Home.png", 0}}},
        {"Utilities",
         "Bulb.png",
         {{"Electricity", "Bulb.png", 1},
          {"Gas/Heating", "HotFlame.png", 1},
          {"Telephone", "Phone.png", 1},
          {"CellPhone", "BV_CellPhone.png", 1},
          {"Internet", "Internet.png", 1},
          {"Cable/Dish", "HDTV.png", 1},
          {"Water", "Tap.png", 1},
          {"Garbage", "Garbage.png", 1}}},
        {"Food/Groceries", "Cart.png", {{"Groceries", "Cart.png", 1}, {"Restaurant/Fast food", "Lunch.png", 1}}},
        {"Departmental",
         "GreenBag.png",
         {{"Clothing", "Shirts.png", 1},
          {"Personal items", "GreenBag.png", 1},
          {"Kids/Toys", "BV_Teddy.png", 1},
          {"Books/Magazines", "Book.png", 2}}},
        {"Entertainment",
         "Music.png",
         {{"Movies", "Movie.png", 2}, {"DVD rental", "DVD.png", 2}, {"Music", "Music.png", 2}}},
        {"Car/Auto",
         "GasPump.png",
         {{"Gasoline", "GasPump.png", 1}, {"Auto Loan", "Red_Car.png", 0}, {"Oil Change", "Red_Car.png", 1}}},
        {"Insurance/Medical",
         "Medical.png",
         {{"Insurance - Auto", "Red_Car.png", 0},
          {"Insurance - Home", "Home.png", 0},
          {"Insurance - Medical", "Medical.png", 0},
          {"Medical Expenses/Co-pay", "BV_Steth.png", 1}}},
        {"Misc/One-time",
         "PlaceHolder.png",
         {{"Air tickets", "Plane.png", 2}, {"Hotel/Lodging", "BV_Hotel.png", 2}, {"Gifts/Charity", "Gift.png", 2}}},
    };
    return categories;
}

struct SeedCurrency {
    const char* code;
    const char* name;
    const char* locale;
};
constexpr std::array<SeedCurrency, 6> kSeedCurrencies = {{
    {"USD", "United States Dollar (USD)", "en_US"},
    {"GBP", "British Pound (GBP)", "en_GB"},
    {"EUR", "Euro (EUR)", "fr_FR"},
    {"JPY", "Japanese Yen (JPY)", "ja_JP"},
    {"CAD", "Canadian Dollar (CAD)", "en_CA"},
    {"AUD", "Australian Dollar (AUD)", "en_AU"},
}};

}  // namespace

namespace {

// Whether Documents/brivane.db is there with something in it (an empty file still takes the seed).
bool holdsLedger() {
    const std::string path = db::databasePath();
    return fnd::Files::exists(path) && fnd::Files::size(path).value_or(0) > 0 && db::ledgerProblem().empty();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The file, the connection and the version check

std::string db::shortVersionString() { return kShortVersionString; }

std::string db::databasePath() { return fnd::Files::documentsPath(kDatabaseFile); }

bool db::softwareAndDBVersionMatches() {
    const std::string plistPath = fnd::Files::documentsPath(kVersionFile);
    const std::optional<fnd::Value> plist =
        fnd::Files::exists(plistPath) ? fnd::PropertyList::read(plistPath) : std::nullopt;
    const int named = plist && plist->isDict() ? integerValue((*plist)["CurDBVersion"].asString()) : 0;
    const int recorded = recordedVersion();
    // The plist is written after a step commits and the database records the version inside it, so
    // the later of the two is where the ledger stands. A ledger that lost its plist and predates the
    // recorded version is read from its tables.
    int version = std::max(named, recorded);
    if (version == 0 && holdsLedger()) version = versionFromSchema();
    {
        std::lock_guard lock(state().mutex);
        state().rememberedVersion = std::to_string(version);
    }
    if (version != kSchemaVersion) return false;
    if (recorded != kSchemaVersion) recordVersion(kSchemaVersion);
    const bool plistCurrent =
        named == kSchemaVersion && (*plist)["CurSoftwareVersion"].asString() == std::to_string(kSchemaVersion);
    if (!plistCurrent) writeVersionPlist(kSchemaVersion);
    return true;
}

int db::recordedVersion() {
    if (!holdsLedger()) return 0;
    return integerValue(singleValue(getDateBase(), "PRAGMA user_version;"));
}

int db::versionFromSchema() {
    // Each of these steps leaves a table or column that no earlier version has. A ledger is taken to
    // stand at the latest step it shows: its data steps, which ran right after, are not run again,
    // because the first of them would replay the old account log over the account movements.
    struct Mark {
        int version;
        const char* table;
        const char* column;  // nullptr: the table itself
    };
    static constexpr Mark kMarks[] = {
        {26, "Bill", "catKey"},
        {25, "Settings", "homeScreenStyle"},
        {23, "FITrans", nullptr},
        {21, "BudgetFuture", nullptr},
        {20, "Currency", nullptr},
        {19, "Settings", "showMonthlyBudgetView"},
        {17, "BudgetSettings", nullptr},
        {15, "Account", "balanceDate"},
        {12, "RecurringBill", nullptr},
        {11, "SyncInfo", nullptr},
        {10, "AccountLog", "transDate"},
        {9, "Settings", "rolloverStart"},
        {8, "Payee", nullptr},
        {6, "Category", "seqNum"},
        {5, "SubCategory", "expenseType"},
        {4, "Settings", "colorScheme"},
        {3, "Account", nullptr},
        {2, "SubCategory", "recurExpAmount"},
    };
    for (const Mark& mark : kMarks)
        if (mark.column ? columnExists(mark.table, mark.column) : tableExists(mark.table)) return mark.version;
    return 1;
}

bool db::checkLedger() {
    refuseLedger(diagnoseLedger());
    return ledgerProblem().empty();
}

std::string db::ledgerProblem() {
    std::lock_guard lock(state().mutex);
    return state().ledgerProblem;
}

sqlite3* db::getDateBase() {
    std::lock_guard lock(state().mutex);
    if (state().handle) return state().handle;
    if (!state().ledgerProblem.empty()) return nullptr;
    const std::string path = databasePath();
    fnd::logf("DB: %@", path);
    fnd::SqliteClock::install();
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(handle);
        fnd::Log::write("\nCould not open brivane database.");
        return nullptr;
    }
    useWriteAheadLog(handle);
    state().handle = handle;
    return handle;
}

bool db::checkpoint() {
    sqlite3* handle = heldDataBase();
    if (!handle) return true;  // a closed ledger is whole in its file
    return execute(handle, "PRAGMA wal_checkpoint(TRUNCATE);", "Couldn't write the ledger's log into its file");
}

void db::closeDataBase() {
    std::lock_guard lock(state().mutex);
    state().ledgerProblem.clear();
    state().reportedProblem.clear();
    if (!state().handle) return;
    sqlite3_close_v2(state().handle);
    state().handle = nullptr;
}

sqlite3* db::heldDataBase() {
    std::lock_guard lock(state().mutex);
    return state().handle;
}

std::string db::rememberedVersion() {
    std::lock_guard lock(state().mutex);
    return state().rememberedVersion;
}

int db::oldVersion() { return integerValue(rememberedVersion()); }

bool db::writeVersionPlist(int version) {
    fnd::ValueDict dict;
    dict["CurSoftwareVersion"] = std::to_string(version);
    dict["CurDBVersion"] = std::to_string(version);
    dict["PrevSoftwareVersion"] = std::to_string(version - 1);
    dict["PrevDBVersion"] = std::to_string(version - 1);
    dict["CurDBFile"] = kDatabaseFile;
    dict["PrevDBFile"] = "";
    return fnd::PropertyList::write(fnd::Files::documentsPath(kVersionFile), fnd::Value(std::move(dict)));
}

// ---------------------------------------------------------------------------------------------
// Statements

std::string db::singleValue(sqlite3* handle, const std::string& sql) {
    fnd::SqlStatement stmt(handle, sql);
    while (stmt.step())
        if (!stmt.isNull(0)) return stmt.columnText(0);
    return {};
}

std::vector<std::string> db::columnValues(sqlite3* handle, const std::string& sql) {
    std::vector<std::string> values;
    fnd::SqlStatement stmt(handle, sql);
    while (stmt.step())
        if (!stmt.isNull(0)) values.push_back(stmt.columnText(0));
    if (stmt.failed()) values.clear();
    return values;
}

bool db::execute(sqlite3* handle, const std::string& sql, const std::string& message) {
    if (!handle) {
        fnd::logf("%@: %@ [%s].\n", message, sql, "no database connection");
        return false;
    }
    char* error = nullptr;
    if (sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
    fnd::logf("%@: %@ [%s].\n", message, sql, error ? error : sqlite3_errmsg(handle));
    sqlite3_free(error);
    return false;
}

std::string db::getSingleValueFromSql(const std::string& sql, const std::string&) {
    return singleValue(getDateBase(), sql);
}

void db::runSql(const std::string& sql, const std::string& error) { execute(getDateBase(), sql, error); }

std::string db::getCurDateAsDD() {
    const std::string today = getSingleValueFromSql("select date('now', 'localtime');", "Can' get current date");
    if (today.size() != 10 || today[4] != '-' || today[7] != '-') return {};
    return today.substr(8, 2);
}

// ---------------------------------------------------------------------------------------------
// The upgrade

bool db::setupDatabase() {
    const int version = oldVersion();
    if (version != 0) {
        Alert alert{fnd::format("Brivane %@ %@", kShortVersionString, L("Upgrade")),
                    L("Updating data for the new version of Brivane. Please wait.."), L("OK")};
        present(alert);
        std::lock_guard lock(state().mutex);
        state().pendingUpgradeAlert = alert;
    }
    bool reached = false;
    if (version < 0 || version >= kSchemaVersion) {
        fnd::logf("Invalid current DB Version: %d", version);
    } else {
        reached = true;
        for (int next = version + 1; next <= kSchemaVersion && reached; ++next) reached = schemaStep(next)();
    }
    {
        std::lock_guard lock(state().mutex);
        state().chainReachedCurrent = reached;
    }
    fnd::RunLoop::main().scheduleTimer(1.0, false, [](fnd::Timer& timer) { performDataUpgradeAsync(&timer); });
    return reached;
}

void db::performDataUpgradeAsync(fnd::Timer*) {
    const int version = oldVersion();
    if (version == 0) {
        bool created = false;
        {
            std::lock_guard lock(state().mutex);
            created = state().chainReachedCurrent;
        }
        // A fresh install whose seed copy failed has no ledger: version.plist must not claim one,
        // so the next start tries the install again.
        if (!created) return;
        writeVersionPlist(kSchemaVersion);
        if (deviceIsTablet())
            present({L("Welcome to Brivane!"),
                     L("Please become familiar with the Brivane interface in both landscape and portrait modes.\n"),
                     L("OK")});
        return;
    }
    if (version >= 1 && version < kSchemaVersion) {
        for (int next = std::max(version, 14) + 1; next <= kSchemaVersion; ++next)
            if (!dataStep(next)()) break;
    }
    AccountBalanceCache::invalidateAllAccounts();
    std::optional<Alert> alert;
    {
        std::lock_guard lock(state().mutex);
        alert.swap(state().pendingUpgradeAlert);
    }
    if (alert) {
        alert->message = L("Data upgrade completed successfully.");
        present(*alert);
    }
}

db::Step db::schemaStep(int version) {
    static constexpr std::array<Step, kSchemaVersion> steps = {
        createDBVersion1,        evolveSchemaToVersion2,  evolveSchemaToVersion3,  evolveSchemaToVersion4,
        evolveSchemaToVersion5,  evolveSchemaToVersion6,  evolveSchemaToVersion7,  evolveSchemaToVersion8,
        evolveSchemaToVersion9,  evolveSchemaToVersion10, evolveSchemaToVersion11, evolveSchemaToVersion12,
        evolveSchemaToVersion13, evolveSchemaToVersion14, evolveSchemaToVersion15, evolveSchemaToVersion16,
        evolveSchemaToVersion17, evolveSchemaToVersion18, evolveSchemaToVersion19, evolveSchemaToVersion20,
        evolveSchemaToVersion21, evolveSchemaToVersion22, evolveSchemaToVersion23, evolveSchemaToVersion24,
        evolveSchemaToVersion25, evolveSchemaToVersion26,
    };
    if (version < 1 || version > kSchemaVersion) return nullptr;
    return steps[static_cast<std::size_t>(version - 1)];
}

db::Step db::dataStep(int version) {
    static constexpr std::array<Step, 12> steps = {
        evolveDataToVersion15, evolveDataToVersion16, evolveDataToVersion17, evolveDataToVersion18,
        evolveDataToVersion19, evolveDataToVersion20, evolveDataToVersion21, evolveDataToVersion22,
        evolveDataToVersion23, evolveDataToVersion24, evolveDataToVersion25, evolveDataToVersion26,
    };
    if (version < 15 || version > kSchemaVersion) return nullptr;
    return steps[static_cast<std::size_t>(version - 15)];
}

void db::addLocalColumns() {
    for (const char* table : {"RecurringExpense", "RecurringTransfer", "RecurringBill"})
        if (tableExists(table) && !columnExists(table, "startDate")) addColumn(table, "startDate", "DATE");
}

// ---------------------------------------------------------------------------------------------
// Schema steps

bool db::createDBVersion1() {
    const std::string path = databasePath();
    // An empty file is no ledger (the open after a failed copy creates one): it takes the seed.
    if (!fnd::Files::exists(path) || fnd::Files::size(path).value_or(0) == 0) {
        closeDataBase();  // a connection may hold the empty file
        const std::string seed = fnd::Files::resourcePath(kSeedResource);
        std::string why;
        if (!fnd::Files::copy(seed, path, &why)) {
            // A copy that broke off part way is no ledger either.
            if (!fnd::Files::isDirectory(path)) fnd::Files::remove(path);
            refuseLedger(fnd::format("Couldn't copy the seed database %@ to %@: %@", seed, path, why));
            return false;
        }
    }
    recordVersion(1);
    writeVersionPlist(1);
    return true;
}

bool db::evolveSchemaToVersion2() {
    beginTransaction();
    addColumn("SubCategory", "recurExpAmount", "TEXT");
    addColumn("SubCategory", "nextGenDate", "DATE");
    addColumn("SubCategory", "timesAYear", "INTEGER");
    addColumn("SubCategory", "modulus", "INTEGER");
    upgrade("UPDATE SubCategory SET recurExpAmount = amount/forPeriod WHERE autoGenExpEntry = 'Y';");
    upgrade("UPDATE SubCategory SET timesAYear = 12 WHERE autoGenExpEntry = 'Y';");
    upgrade("UPDATE SubCategory SET modulus = 0 WHERE autoGenExpEntry = 'Y';");
    decideFirstRunOfDay();

    std::vector<std::pair<int, int>> recurring;  // key, autoGenDay
    {
        fnd::SqlStatement stmt(getDateBase(), "SELECT key, autoGenDay from SubCategory WHERE autoGenExpEntry = 'Y';");
        while (stmt.step()) recurring.emplace_back(stmt.columnInt(0), stmt.columnInt(1));
    }
    const int today = integerValue(getCurDateAsDD());
    for (const auto& [key, day] : recurring) {
        if (day < today || (day == today && !firstRunOfDay))
            upgrade(
                fnd::sql("UPDATE SubCategory SET nextGenDate =  date('now', 'localtime', 'start of month', "
                         "'1 month', '%d days') WHERE key = %d;",
                         day - 1, key));
        else
            upgrade(
                fnd::sql("UPDATE SubCategory SET nextGenDate =  date('now', 'localtime', 'start of month', "
                         "'%d days') WHERE key = %d;",
                         day - 1, key));
    }
    recordVersion(2);
    commitTransaction();
    writeVersionPlist(2);
    return true;
}

bool db::evolveSchemaToVersion3() {
    beginTransaction();
    addColumn("Expense", "payFrom", "INTEGER DEFAULT 0");
    addColumn("SubCategory", "payFrom", "INTEGER DEFAULT 0");
    addColumn("Income", "addIncomeTo", "INTEGER DEFAULT 0");
    addColumn("RecurringIncome", "addIncomeTo", "INTEGER DEFAULT 0");
    addColumn("Settings", "lastUsedAccount", "INTEGER DEFAULT 0");
    upgrade(kCreateAccount);
    upgrade(kCreateAccountLog);
    recordVersion(3);
    commitTransaction();
    writeVersionPlist(3);
    return true;
}

bool db::evolveSchemaToVersion4() {
    beginTransaction();
    addColumn("Settings", "colorScheme", "INTEGER DEFAULT 2");
    recordVersion(4);
    commitTransaction();
    writeVersionPlist(4);
    return true;
}

bool db::evolveSchemaToVersion5() {
    beginTransaction();
    addColumn("SubCategory", "expenseType", "INTEGER DEFAULT 1");
    upgrade("UPDATE SubCategory SET expenseType = 0 WHERE autoGenExpEntry = 'Y';");
    addColumn("AccountLog", "checked", "CHAR(1) DEFAULT 'N'");
    recordVersion(5);
    commitTransaction();
    if (isFreshInstall()) {
        beginTransaction();
        upgrade("UPDATE SubCategory SET expenseType = 0 WHERE key in (1, 2, 3, 4, 5, 24, 26, 27, 28);");
        upgrade("UPDATE SubCategory SET expenseType = 2 WHERE key in (19, 20, 21, 22, 30, 31, 32);");
        commitTransaction();
    }
    writeVersionPlist(5);
    return true;
}

namespace {
void numberRows(const char* table, const char* message) {
    std::vector<int> keys;
    {
        fnd::SqlStatement stmt(db::getDateBase(),
                               fnd::sql("SELECT key FROM %@ ORDER BY key;", fnd::SqlFragment(table)));
        while (stmt.step()) keys.push_back(stmt.columnInt(0));
    }
    for (std::size_t i = 0; i < keys.size(); ++i)
        db::runSql(fnd::sql("UPDATE %@ SET seqNum = %d WHERE key = %d;", fnd::SqlFragment(table), i, keys[i]), message);
}
}  // namespace

bool db::evolveSchemaToVersion6() {
    beginTransaction();
    addColumn("Category", "seqNum", "INTEGER DEFAULT 0");
    addColumn("SubCategory", "seqNum", "INTEGER DEFAULT 0");
    upgrade("CREATE INDEX AccountLogAccountKeyIndex ON AccountLog(accountKey);");
    upgrade("CREATE INDEX AccountLogTimeStampIndex ON AccountLog(timeStamp);");
    numberRows("Category", "Couldn't update Category seqNum");
    numberRows("SubCategory", "Couldn't update SubCategory seqNum");
    recordVersion(6);
    commitTransaction();
    writeVersionPlist(6);
    return true;
}

bool db::evolveSchemaToVersion7() {
    std::vector<int> masters;
    {
        fnd::SqlStatement stmt(getDateBase(), "SELECT key FROM Expense WHERE isDetailEntry = 'N';");
        while (stmt.step())
            if (stmt.columnInt(0) != -1) masters.push_back(stmt.columnInt(0));
    }
    for (int key : masters) {
        const std::string details = getSingleValueFromSql(
            fnd::sql("Select COUNT(*) from Expense WHERE isDetailEntry = 'Y' and masterKey = %d;", key),
            kUpgradeMessage);
        if (integerValue(details) == 0)
            runSql(fnd::sql("DELETE FROM Expense where key = %d", key), "Can't delete master expense record");
    }
    recordVersion(7);
    writeVersionPlist(7);
    return true;
}

bool db::evolveSchemaToVersion8() {
    beginTransaction();
    upgrade(kCreatePayee);
    upgrade(kCreateBill);
    upgrade("CREATE INDEX BillsDueDateIndex ON Bill(dueDate);");
    addColumn("Settings", "lastUsedPayee", "INTEGER DEFAULT 0");
    addColumn("Expense", "payeeKey", "INTEGER DEFAULT 0");
    addColumn("Expense", "billKey", "INTEGER DEFAULT 0");
    addColumn("SubCategory", "payee", "INTEGER DEFAULT 0");
    addColumn("Settings", "monthlyCycleStart", "INTEGER DEFAULT 1");
    const DeviceLocale device = deviceLocale();
    runSql(fnd::sql("UPDATE Settings SET currency = %@, locale = %@;", device.currencyCode, device.identifier),
           "Couldn't set Currency and Locale");
    recordVersion(8);
    commitTransaction();
    writeVersionPlist(8);
    return true;
}

bool db::evolveSchemaToVersion9() {
    beginTransaction();
    addColumn("Settings", "rolloverStart", "TEXT DEFAULT ''");
    recordVersion(9);
    commitTransaction();
    writeVersionPlist(9);
    return true;
}

bool db::evolveSchemaToVersion10() {
    struct LogRow {
        int key;
        int transKey;
        int transType;
    };
    std::vector<LogRow> deletions;
    {
        fnd::SqlStatement stmt(getDateBase(),
                               "SELECT key, transKey, transType FROM AccountLog WHERE transType in (3, 6);");
        while (stmt.step()) deletions.push_back({stmt.columnInt(0), stmt.columnInt(1), stmt.columnInt(2)});
    }
    for (const auto& row : deletions) {
        const fnd::SqlFragment types(row.transType == 3 ? "(1, 2, 3)" : "(4, 5, 6)");
        runSql(fnd::sql("UPDATE AccountLog SET transKey = 0 WHERE key <= %d and transKey = %d and transType in %@;",
                        row.key, row.transKey, types),
               "Can't update account log entries");
    }
    beginTransaction();
    addColumn("AccountLog", "transDate", "DATE");
    upgrade("UPDATE AccountLog SET transDate = date(timestamp) WHERE transType in (0, 7, 8);");
    upgrade(
        "UPDATE AccountLog SET transDate = date(timestamp) WHERE transKey = 0 and transType in (1, 2, 3, 4, 5, 6);");
    upgrade(
        "UPDATE AccountLog SET transDate = (SELECT date FROM Expense WHERE AccountLog.transKey = Expense.key) "
        "WHERE transKey != 0 and transType in (1, 2, 3) and EXISTS (SELECT * FROM Expense WHERE "
        "AccountLog.transkey = Expense.key);");
    upgrade(
        "UPDATE AccountLog SET transDate = (SELECT date FROM Income WHERE AccountLog.transKey = Income.key) "
        "WHERE transKey != 0 and transType in (4, 5, 6) and EXISTS (SELECT * FROM Income WHERE "
        "AccountLog.transkey = Income.key);");
    upgrade(kCreateRecurringTransfer);
    recordVersion(10);
    commitTransaction();
    writeVersionPlist(10);
    return true;
}

namespace {

void moveRecurringExpenses(sqlite3_int64 deviceIdKey) {
    struct Row {
        int key, catKey;
        fnd::SqlFragment amount;
        std::string nextGenDate;
        int timesAYear, modulus, payFrom, payee;
    };
    std::vector<Row> rows;
    {
        fnd::SqlStatement stmt(db::getDateBase(),
                               "SELECT key, catKey, recurExpAmount, nextGenDate, timesAYear, modulus, payFrom, payee "
                               "FROM SubCategory WHERE autoGenExpEntry = 'Y';");
        while (stmt.step())
            rows.push_back({stmt.columnInt(0), stmt.columnInt(1), sqlNumberOrLiteral(stmt, 2), stmt.columnText(3),
                            stmt.columnInt(4), stmt.columnInt(5), stmt.columnInt(6), stmt.columnInt(7)});
    }
    for (const auto& row : rows) {
        db::runSql(fnd::sql("INSERT INTO RecurringExpense (subCatKey, catKey, amount, timesAYear, nextGenDate, "
                            "modulus, payFrom, payee, deviceIdKey) VALUES(%d, %d, %@, %d, date(%@), %d, %d, %d, "
                            "%d);",
                            row.key, row.catKey, row.amount, row.timesAYear, row.nextGenDate, row.modulus, row.payFrom,
                            row.payee, deviceIdKey),
                   "Couldn't move recurring expense data from SubCategory table");
        keepKeyAsDeviceKey("RecurringExpense", "Couldn't add deviceKey in RecurringExpense");
    }
}

void addPastMonthlyBudgets() {
    std::vector<std::pair<int, int>> months;  // month, year
    {
        fnd::SqlStatement stmt(db::getDateBase(),
                               "select strftime('%m', date), strftime('%Y', date) from Expense where date < "
                               "date('now', 'localtime', 'start of month', '+1 month') group by 1,2;");
        while (stmt.step()) months.emplace_back(stmt.columnInt(0), stmt.columnInt(1));
    }
    struct Budgeted {
        int catKey, subCatKey;
        fnd::SqlFragment amount;
    };
    std::vector<Budgeted> budgeted;
    {
        fnd::SqlStatement stmt(db::getDateBase(), "select catKey, key, amount/forPeriod from SubCategory;");
        while (stmt.step())
            if (stmt.columnDouble(2) > 0)
                budgeted.push_back({stmt.columnInt(0), stmt.columnInt(1), sqlNumberOrLiteral(stmt, 2)});
    }
    for (const auto& [month, year] : months)
        for (const auto& b : budgeted)
            db::runSql(fnd::sql("INSERT INTO Budget (catKey, subCatKey, month, year, amount) VALUES (%d, %d, %d, "
                                "%d, %@);",
                                b.catKey, b.subCatKey, month, year, b.amount),
                       "Couldn't insert budget record");
}

}  // namespace

bool db::evolveSchemaToVersion11() {
    beginTransaction();
    for (const char* table : {"Expense", "Income", "Bill"}) {
        addColumn(table, "deviceIdKey", "INTEGER");
        addColumn(table, "deviceKey", "INTEGER");
        addColumn(table, "timeStamp", "DATETIME");
        upgrade(fnd::sql("UPDATE %@ SET deviceKey = key;", fnd::SqlFragment(table)));
    }
    for (const char* table : {"Account", "Payee", "Category", "SubCategory", "RecurringIncome", "RecurringTransfer"}) {
        addColumn(table, "deviceIdKey", "INTEGER");
        addColumn(table, "deviceKey", "INTEGER");
        upgrade(fnd::sql("UPDATE %@ SET deviceKey = key;", fnd::SqlFragment(table)));
    }
    upgrade(kCreateSyncInfo);
    upgrade("INSERT INTO SyncInfo (inAGroup, lastUpdateSeq, enforceRestrictions) VALUES ('N', 0, 'N');");
    upgrade(kCreateDeviceInfo);
    upgrade(kCreateSyncUpdate);
    upgrade(kCreateRecurringExpense);
    upgrade(kCreateBudget);

    runSql(fnd::sql("INSERT INTO DeviceInfo (deviceId) VALUES (%@);", DbSync::getDeviceID()),
           "Couldn't insert deviceId");
    const sqlite3_int64 deviceIdKey = lastInsertRowId();
    for (const char* table : {"Expense", "Income", "Bill", "Account", "Payee", "Category", "SubCategory",
                              "RecurringIncome", "RecurringTransfer"})
        runSql(fnd::sql("UPDATE %@ SET deviceIdKey = %d;", fnd::SqlFragment(table), deviceIdKey),
               "Couldn't set deviceId");

    upgrade("CREATE INDEX ExpenseDeviceIdDeviceKeyIndex ON Expense(deviceIdKey, deviceKey);");
    upgrade("CREATE INDEX IncomeDeviceIdDeviceKeyIndex ON Income(deviceIdKey, deviceKey);");
    upgrade("CREATE INDEX BillDeviceIdDeviceKeyIndex ON Bill(deviceIdKey, deviceKey);");
    upgrade("CREATE INDEX DeviceInfoDeviceIdIndex ON DeviceInfo(deviceId);");
    upgrade("CREATE INDEX AccountDeviceIdDeviceKeyIndex ON Account(deviceIdKey, deviceKey);");
    upgrade("CREATE INDEX PayeeDeviceIdDeviceKeyIndex ON Payee(deviceIdKey, deviceKey);");
    upgrade("CREATE INDEX BudgetCatKeySubCatKeyMonthYearIndex ON Budget(catKey, subCatKey, month, year);");

    moveRecurringExpenses(deviceIdKey);
    addPastMonthlyBudgets();
    runSql("UPDATE SubCategory SET amount = amount/forPeriod;", "Couldn't update amountForPeriod");
    runSql("UPDATE SubCategory SET forPeriod = 1;", "Couldn't update forPeriod");
    recordVersion(11);
    commitTransaction();
    writeVersionPlist(11);
    return true;
}

bool db::evolveSchemaToVersion12() {
    beginTransaction();
    runSql("DELETE FROM Expense WHERE catKey not in (SELECT key from Category);", "Consistency check 1 failed");
    runSql("DELETE FROM Expense WHERE subCatKey not in (SELECT key from SubCategory);", "Consistency check 2 failed");
    runSql("UPDATE RecurringExpense SET payee = 0 WHERE payee not in (SELECT key from Payee);",
           "Consistency check 3 failed");
    runSql("UPDATE RecurringExpense SET payFrom = 0 WHERE payFrom not in (SELECT key from Account);",
           "Consistency check 4 failed");

    addColumn("Bill", "billType", "INTEGER DEFAULT 0");
    upgrade("UPDATE Bill SET billType = 0;");
    upgrade(kCreateRecurringBill);
    addColumn("Settings", "showBillReminders", "CHAR(1) DEFAULT 'N'");
    addColumn("Settings", "showBillBadge", "CHAR(1) DEFAULT 'N'");
    addColumn("Settings", "startPage", "INTEGER DEFAULT 0");
    upgrade("UPDATE Settings SET showBillReminders = 'N', showBillBadge = 'N', startPage = 0;");
    upgrade("UPDATE Settings SET imageResolution = 0;");

    // Counts per year become frequency codes.
    static constexpr std::array<std::pair<int, int>, 6> kCodes = {
        {{12, 0}, {13, 8}, {24, 10}, {26, 7}, {52, 6}, {4, 2}}};
    for (const char* table : {"RecurringExpense", "RecurringIncome", "RecurringTransfer"})
        for (const auto& [timesAYear, code] : kCodes)
            upgrade(fnd::sql("UPDATE %@ SET timesAYear = %d WHERE timesAYear = %d;", fnd::SqlFragment(table), code,
                             timesAYear));
    recordVersion(12);
    commitTransaction();
    writeVersionPlist(12);
    return true;
}

bool db::evolveSchemaToVersion13() {
    beginTransaction();
    runSql("DELETE FROM Expense WHERE catKey not in (SELECT key from Category);", "Consistency check 1 failed");
    runSql("DELETE FROM Expense WHERE subCatKey not in (SELECT key from SubCategory);", "Consistency check 2 failed");
    runSql("DELETE FROM RecurringExpense WHERE catKey not in (SELECT key from Category);",
           "Consistency check 1 failed");
    runSql("DELETE FROM RecurringExpense WHERE subCatKey not in (SELECT key from SubCategory);",
           "Consistency check 2 failed");
    runSql("UPDATE RecurringExpense SET timesAYear = 0 WHERE timesAYear >= 12;", "Consistency check 3 failed");
    recordVersion(13);
    commitTransaction();
    writeVersionPlist(13);
    return true;
}

bool db::evolveSchemaToVersion14() {
    beginTransaction();
    if (isFreshInstall()) {
        const int deviceIdKey = integerValue(
            getSingleValueFromSql(fnd::sql("SELECT key FROM DeviceInfo WHERE deviceId = %@;", DbSync::getDeviceID()),
                                  "Couldn't find key in DeviceInfo"));
        int categorySeq = 0;
        int subCategorySeq = 0;
        for (const auto& category : defaultCategories()) {
            runSql(fnd::sql("INSERT INTO Category (name, icon, deleteOK, seqNum, deviceIdKey) VALUES (%@, %@, "
                            "'N', %d, %d);",
                            L(category.name), category.icon, categorySeq++, deviceIdKey),
                   "Couldn't add category");
            const sqlite3_int64 catKey = keepKeyAsDeviceKey("Category", "Couldn't add deviceKey in Category");
            for (const auto& sub : category.subCategories) {
                runSql(fnd::sql("INSERT INTO SubCategory(catKey, name, icon, deleteOK, seqNum, deviceIdKey, "
                                "expenseType) VALUES (%d, %@, %@, 'Y', %d, %d, %d);",
                                catKey, L(sub.name), sub.icon, subCategorySeq++, deviceIdKey, sub.expenseType),
                       "Couldn't add subcategory");
                keepKeyAsDeviceKey("SubCategory", "Couldn't add deviceKey in SubCategory");
            }
        }
    }
    recordVersion(14);
    commitTransaction();
    writeVersionPlist(14);
    return true;
}

// Steps 15 to 26 write no version.plist and record no version (but for a fresh install, which is
// complete with step 26): until the data steps have run, the next start repeats them. Whatever such a repeat would
// change twice is done only when the step's own first change (a new column or table) is not there yet.

bool db::evolveSchemaToVersion15() {
    const bool firstTime = !columnExists("Account", "balanceDate");
    beginTransaction();
    upgrade(kCreateTransfer);
    upgrade(kCreateAccountTrans);
    upgrade("CREATE INDEX AccountTransTransDateIndex ON AccountTrans(transDate);");
    upgrade("CREATE INDEX AccountTransTransKeyIndex ON AccountTrans(transType, transKey);");
    addColumn("Account", "balanceDate", "DATE");
    addColumn("Account", "includeAccount", "CHAR(1) DEFAULT 'Y'");
    addColumn("Account", "seqNum", "INTEGER DEFAULT 0");
    if (firstTime) upgrade("UPDATE Account SET balanceDate = date('now', 'localtime');");
    addColumn("Settings", "includeFutureTrans", "CHAR(1) DEFAULT 'Y'");
    if (isFreshInstall()) runSql("UPDATE Settings SET includeFutureTrans = 'N';", "Couldn't set includeFutureTrans");
    commitTransaction();
    return true;
}

bool db::evolveSchemaToVersion16() { return true; }

bool db::evolveSchemaToVersion17() {
    beginTransaction();
    upgrade(kCreateBudgetSettings);
    upgrade(kCreateBudgetHistory);
    commitTransaction();
    return true;
}

bool db::evolveSchemaToVersion18() { return true; }

bool db::evolveSchemaToVersion19() {
    beginTransaction();
    addColumn("Settings", "showMonthlyBudgetView", "CHAR(1) DEFAULT 'N'");
    commitTransaction();
    return true;
}

bool db::evolveSchemaToVersion20() {
    const bool firstTime = !tableExists("Currency");
    beginTransaction();
    upgrade(kCreateCurrency);
    if (firstTime)
        for (const auto& c : kSeedCurrencies)
            upgrade(
                fnd::sql("INSERT INTO Currency (code, name, locale) values (%@, %@, %@);", c.code, c.name, c.locale));
    for (const char* table : {"Expense", "RecurringExpense", "Income", "RecurringIncome"}) {
        addColumn(table, "currency", "TEXT");
        addColumn(table, "currencyAmount", "TEXT");
    }
    addColumn("Account", "currency", "TEXT");
    for (const char* table : {"Bill", "RecurringBill", "Transfer", "RecurringTransfer"}) {
        addColumn(table, "currency", "TEXT");
        addColumn(table, "currencyAmount", "TEXT");
    }
    addColumn("Settings", "keyBoardClicks", "CHAR(1) DEFAULT 'Y'");
    addColumn("Settings", "billLookForward", "INTEGER DEFAULT 6");
    addColumn("Settings", "billNotifyHour", "INTEGER DEFAULT 2");
    addColumn("Settings", "showAmountInNumbers", "CHAR(1) DEFAULT 'N'");

    if (firstTime) {
        const std::string home = getSingleValueFromSql("SELECT currency FROM Settings;", "Couldn't update currency");
        const bool seeded = std::any_of(kSeedCurrencies.begin(), kSeedCurrencies.end(),
                                        [&](const SeedCurrency& c) { return home == c.code; });
        if (seeded) {
            runSql(fnd::sql("UPDATE Currency SET exchangeRate = 1.0 WHERE code = %@;", home),
                   "Couldn't update currency");
        } else {
            const std::string locale =
                getSingleValueFromSql("SELECT locale FROM Settings;", "Couldn't update currency");
            runSql(fnd::sql("INSERT INTO Currency (code, locale, name, exchangeRate) VALUES (%@, %@, %@, 1.0);", home,
                            locale, "Default Currency (" + home + ")"),
                   "Couldn't update currency");
        }
    }
    commitTransaction();
    return true;
}

bool db::evolveSchemaToVersion21() {
    beginTransaction();
    for (const char* table : {"RecurringExpense", "RecurringIncome", "RecurringBill", "RecurringTransfer"}) {
        addColumn(table, "endDate", "DATE");
        addColumn(table, "generateNow", "CHAR(1) DEFAULT 'N'");
    }
    for (const char* table : {"Expense", "Income", "Bill", "Transfer"})
        addColumn(table, "recurringKey", "INTEGER DEFAULT 0");
    addColumn("Payee", "notes", "TEXT");
    addColumn("Expense", "isCategorySplit", "CHAR(1) DEFAULT 'N'");
    upgrade(kCreateBudgetFuture);
    upgrade("CREATE INDEX BudgetFutureSubCatStartDateEndDateIndex ON BudgetFuture(subCatKey, startDate, endDate);");
    commitTransaction();
    return true;
}

bool db::evolveSchemaToVersion22() { return true; }

bool db::evolveSchemaToVersion23() {
    beginTransaction();
    upgrade(kCreateFITrans);
    upgrade("CREATE INDEX FITransFiTIDIndex ON FITrans(accountKey, fiTID);");
    upgrade(kCreateFIHints);
    upgrade("CREATE INDEX FIHintsNameIndex ON FIHints(accountKey, name, trnType);");
    addColumn("Settings", "importMatchLength", "INTEGER DEFAULT 16");
    commitTransaction();
    return true;
}

bool db::evolveSchemaToVersion24() { return true; }

bool db::evolveSchemaToVersion25() {
    beginTransaction();
    if (isFreshInstall()) {
        upgrade("ALTER TABLE Settings ADD COLUMN homeScreenStyle INTEGER DEFAULT 1;");
        runSql("UPDATE Settings SET future7 = '1';", "Couldn't set iPadPortraitScreenStyle");
    } else {
        upgrade("ALTER TABLE Settings ADD COLUMN homeScreenStyle INTEGER DEFAULT 0;");
    }
    commitTransaction();
    return true;
}

bool db::evolveSchemaToVersion26() {
    const bool firstTime = !columnExists("Bill", "catKey");
    beginTransaction();
    for (const char* table : {"Bill", "RecurringBill"}) {
        addColumn(table, "catKey", "INTEGER DEFAULT 0");
        addColumn(table, "subCatKey", "INTEGER DEFAULT 0");
        addColumn(table, "fromAccountKey", "INTEGER DEFAULT 0");
        addColumn(table, "notes", "TEXT");
    }
    if (firstTime) upgrade("UPDATE settings SET deleteExpenseAfter = 0;");
    // Indexes the balance and budget caches read through; they change no result.
    upgrade(
        "CREATE INDEX IF NOT EXISTS AccountTransAccountKeyIndex ON AccountTrans(accountKey, transType, transDate, "
        "checked, transAmount);");
    upgrade("CREATE INDEX IF NOT EXISTS ExpenseSubCatKeyDateIndex ON Expense(subCatKey, date);");
    // A new ledger has no rows of older models: it is complete once its schema is.
    if (isFreshInstall()) recordVersion(kSchemaVersion);
    commitTransaction();
    if (isFreshInstall()) writeVersionPlist(kSchemaVersion);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Data steps. Each moves the rows of the older model for its version inside one transaction that
// also records the version reached, and then writes version.plist. A failing statement is logged
// and the step goes on.

namespace {

void finishDataStep(int version) {
    recordVersion(version);
    commitTransaction();
    db::writeVersionPlist(version);
}

double numberValue(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

std::string lookUp(const std::string& sql) { return db::getSingleValueFromSql(sql, kUpgradeMessage); }

void deleteStrayExpenseMovements() {
    db::runSql("DELETE from AccountTrans where transType = 1 and transKey not in (select key from Expense);",
               "Couldn't delete bad AccountTrans record");
    db::runSql(
        "DELETE from AccountTrans where transType = 1 and transKey in (select key from Expense where masterKey != "
        "-1);",
        "Couldn't delete bad AccountTrans record");
}

void deleteOrphanExpenses() {
    db::runSql("DELETE FROM Expense WHERE catKey not in (SELECT key from Category);", "Consistency check 1 failed");
    db::runSql("DELETE FROM Expense WHERE subCatKey not in (SELECT key from SubCategory);",
               "Consistency check 2 failed");
    db::runSql("DELETE FROM RecurringExpense WHERE catKey not in (SELECT key from Category);",
               "Consistency check 1 failed");
    db::runSql("DELETE FROM RecurringExpense WHERE subCatKey not in (SELECT key from SubCategory);",
               "Consistency check 2 failed");
}

// ---- Step 15: the account log replayed into account movements ----

struct LogRow {
    int accountKey;
    std::string timeStamp;
    int transType;
    int transKey;
    std::string transDate;  // the time stamp's text when the log row has no date
    double transAmount;
    std::string checked;
};

std::vector<LogRow> accountLog() {
    std::vector<LogRow> rows;
    fnd::SqlStatement stmt(db::getDateBase(),
                           "SELECT accountKey, timeStamp, transType, transKey, transDate, transAmount, checked FROM "
                           "AccountLog ORDER by key;");
    while (stmt.step())
        rows.push_back({stmt.columnInt(0), stmt.columnText(1), stmt.columnInt(2), stmt.columnInt(3),
                        stmt.isNull(4) ? stmt.columnText(1) : stmt.columnText(4), stmt.columnDouble(5),
                        stmt.columnText(6)});
    return rows;
}

// An expense (1) or income (2) movement as the entry stands now.
void insertEntryMovement(const LogRow& row, int movementType, const char* table) {
    const fnd::SqlFragment entries(table);
    const std::string amount = lookUp(fnd::sql("SELECT amount FROM %@ WHERE key = %d;", entries, row.transKey));
    const std::string date = lookUp(fnd::sql("SELECT date FROM %@ WHERE key = %d;", entries, row.transKey));
    db::runSql(
        fnd::sql("INSERT INTO AccountTrans(accountKey, timeStamp, transType, transKey, transAmount, "
                 "transDate, checked) VALUES(%d, datetime(%@), %d, %d, %f, date(%@), %@);",
                 row.accountKey, row.timeStamp, movementType, row.transKey, numberValue(amount), date, row.checked),
        "Couldn't insert AccountTrans record");
}

void insertTransferMovement(const LogRow& row) {
    const std::string other = lookUp(fnd::sql("SELECT key from Account where key = %d;", row.transKey));
    if (other.empty()) {
        fnd::logf("Skipped accountKey:%d transType:%d, transKey = %d, amount: %f, otherAccountKey=%d", row.accountKey,
                  row.transType, row.transKey, row.transAmount, 0);
        return;
    }
    db::runSql(fnd::sql("INSERT INTO AccountTrans(accountKey, timeStamp, transType, transKey, transAmount, "
                        "transDate, checked) VALUES(%d, datetime(%@), %d, %d, %f, date(%@), %@);",
                        row.accountKey, row.timeStamp, row.transType, row.transKey, row.transAmount, row.transDate,
                        row.checked),
               "Couldn't insert AccountTrans record");
}

void replay(const LogRow& row) {
    switch (row.transType) {
        case 2:
        case 3:
            db::runSql(fnd::sql("DELETE FROM AccountTrans WHERE transType = 1 and transKey = %d;", row.transKey),
                       "Couldn't delete AccountTrans record");
            if (row.transType == 2) insertEntryMovement(row, 1, "Expense");
            break;
        case 1:
            insertEntryMovement(row, 1, "Expense");
            break;
        case 5:
        case 6:
            db::runSql(fnd::sql("DELETE FROM AccountTrans WHERE transType = 2 and transKey = %d;", row.transKey),
                       "Couldn't delete AccountTrans record");
            if (row.transType == 5) insertEntryMovement(row, 2, "Income");
            break;
        case 4:
            insertEntryMovement(row, 2, "Income");
            break;
        case 7:
        case 8:
            insertTransferMovement(row);
            break;
        default:
            break;  // 0: opening balances follow; anything else is no movement
    }
}

// The stored balance was the account's balance now: taken back to the day before the earliest log
// row since its last balance-set row, it becomes the opening balance.
void setOpeningBalance(int accountKey, double balance) {
    const int lastSet = integerValue(lookUp(fnd::sql(
        "SELECT key FROM AccountLog WHERE accountKey = %d and transType = 0 ORDER by key DESC LIMIT 1;", accountKey)));
    const std::string openingDate =
        lookUp(fnd::sql("SELECT date(transDate, '-1 day') FROM AccountLog WHERE accountKey = %d and key >= %d ORDER "
                        "by transDate LIMIT 1;",
                        accountKey, lastSet));
    const double in =
        numberValue(lookUp(fnd::sql("SELECT sum(transAmount) FROM AccountTrans WHERE accountKey = %d "
                                    "and transType in (2, 4, 8) and transDate >= date (%@);",
                                    accountKey, openingDate)));
    const double out =
        numberValue(lookUp(fnd::sql("SELECT sum(transAmount) FROM AccountTrans WHERE accountKey = %d "
                                    "and transType in (1, 3, 7) and transDate >= date (%@);",
                                    accountKey, openingDate)));
    const double opening = balance + out - in;
    db::runSql(fnd::sql("INSERT INTO AccountTrans(accountKey, timeStamp, transType, transKey, transAmount, "
                        "transDate, checked) VALUES(%d, datetime('now', 'localtime'), 0, %d, %f, date(%@), 'N');",
                        accountKey, accountKey, opening, openingDate),
               "Couldn't insert AccountTrans record");
    db::runSql(fnd::sql("UPDATE Account SET balance = %f, balanceDate = date(%@) WHERE key = %d;", opening, openingDate,
                        accountKey),
               "Couldn't set balance date");
}

// ---- Step 16: entries the log missed ----

void linkMissedEntries(const char* select, int movementType) {
    struct Entry {
        int key;
        std::string date;
        double amount;
        int accountKey;
    };
    std::vector<Entry> entries;
    {
        fnd::SqlStatement stmt(db::getDateBase(), select);
        while (stmt.step())
            entries.push_back({stmt.columnInt(0), stmt.columnText(1), stmt.columnDouble(2), stmt.columnInt(3)});
    }
    for (const auto& e : entries)
        db::runSql(fnd::sql("INSERT INTO AccountTrans(accountKey, timeStamp, transType, transKey, transAmount, "
                            "transDate) VALUES(%d, datetime(%@), %d, %d, %f, date(%@));",
                            e.accountKey, e.date, movementType, e.key, e.amount, e.date),
                   "Couldn't insert AccountTrans record");
}

// ---- Step 17: monthly budgets into budget settings and history ----

struct MonthlyBudget {
    int catKey, subCatKey, month, year;
    double amount;
    std::string amountText;
};

std::vector<MonthlyBudget> monthlyBudgets() {
    std::vector<MonthlyBudget> rows;
    fnd::SqlStatement stmt(db::getDateBase(),
                           "SELECT key, catKey, subCatKey, month, year, amount FROM Budget ORDER BY year, month;");
    while (stmt.step())
        rows.push_back({stmt.columnInt(1), stmt.columnInt(2), stmt.columnInt(3), stmt.columnInt(4),
                        stmt.columnDouble(5), stmt.columnText(5)});
    return rows;
}

int monthlyCycleStart() { return integerValue(lookUp("SELECT monthlyCycleStart FROM Settings;")); }

}  // namespace

std::string db::cycleStartOfMonth(int year, int month, int cycleStartDay) {
    if (cycleStartDay >= 16 && --month == 0) {
        month = 12;
        --year;
    }
    return fnd::format("%.4d-%.2d-%.2d", year, month, cycleStartDay);
}

std::optional<std::string> db::getRolloverStartDate() {
    const std::string named = lookUp("SELECT rolloverStart FROM Settings;");
    // "yyyy-MM"; a value without a month names no cycle and counts as unset.
    const auto dash = named.find('-');
    if (named.empty() || dash == std::string::npos) return std::nullopt;
    const int year = integerValue(named.substr(0, dash));
    const int month = integerValue(named.substr(dash + 1));
    if (year <= 0 || month < 1 || month > 12) return std::nullopt;
    return cycleStartOfMonth(year, month, monthlyCycleStart());
}

bool db::isInAGroup() { return lookUp("SELECT inAGroup FROM SyncInfo;") == "Y"; }

bool db::amIPrimary() {
    return lookUp(fnd::sql("SELECT isPrimary FROM DeviceInfo WHERE deviceId = %@;", DbSync::getDeviceID())) == "Y";
}

void db::consistencyCleanup() {
    runSql("DELETE FROM Expense WHERE catKey not in (SELECT key from Category);", "Consistency check 1 failed");
    runSql("DELETE FROM Expense WHERE subCatKey not in (SELECT key from SubCategory);", "Consistency check 2 failed");
    runSql("DELETE FROM RecurringExpense WHERE catKey not in (SELECT key from Category);",
           "Consistency check 3 failed");
    runSql("DELETE FROM RecurringExpense WHERE subCatKey not in (SELECT key from SubCategory);",
           "Consistency check 4 failed");
    runSql("DELETE FROM RecurringExpense where subCatKey = 0 or catKey = 0;", "Consistency check 5 failed");
    runSql("DELETE FROM Expense where subCatKey = 0 or catKey = 0;", "Consistency check 6 failed");
}

bool db::evolveDataToVersion15() {
    beginTransaction();
    runSql("DELETE FROM AccountTrans;", "Couldn't delete AccountTrans records");
    for (const LogRow& row : accountLog()) replay(row);
    std::vector<std::pair<int, double>> accounts;
    {
        fnd::SqlStatement stmt(getDateBase(), "SELECT key, balance FROM Account;");
        while (stmt.step()) accounts.emplace_back(stmt.columnInt(0), stmt.columnDouble(1));
    }
    for (const auto& [key, balance] : accounts) setOpeningBalance(key, balance);
    finishDataStep(15);
    return true;
}

bool db::evolveDataToVersion16() {
    beginTransaction();
    linkMissedEntries(
        "SELECT key, date, amount, payFrom from Expense where masterKey = -1 and payFrom != 0 and key "
        "not in (select transKey from AccountTrans where transType = 1);",
        1);
    linkMissedEntries(
        "SELECT key, date, amount, addIncomeTo from Income where addIncomeTo != 0 and key not in "
        "(select transKey from AccountTrans where transType = 2);",
        2);
    deleteStrayExpenseMovements();
    finishDataStep(16);
    return true;
}

bool db::evolveDataToVersion17() {
    const int cycleStart = monthlyCycleStart();
    const std::optional<std::string> rolloverStart = getRolloverStartDate();
    const std::string cycleAfterThisMonths =
        lookUp(fnd::sql("SELECT date('now', 'localtime', 'start of month', '%d months', '%d days', '+1 months');",
                        cycleStart > 15 ? -1 : 0, cycleStart - 1));
    // With a start day after the 15th the cycle running today may be the one named after next month;
    // its budget becomes the setting too, instead of being dropped with the cycles to come.
    const std::string cycleAfterToday =
        lookUp(fnd::sql("SELECT date('now', 'localtime', 'start of month', '%d months', '%d days', '+1 months');",
                        integerValue(getCurDateAsDD()) >= cycleStart ? 0 : -1, cycleStart - 1));
    const std::string nextCycle = std::max(cycleAfterThisMonths, cycleAfterToday);
    const std::string today = lookUp("SELECT date('now', 'localtime');");

    beginTransaction();
    for (const MonthlyBudget& row : monthlyBudgets()) {
        const std::string start = cycleStartOfMonth(row.year, row.month, cycleStart);
        const std::string end = lookUp(fnd::sql("SELECT date(%@, '+1 month', '-1 day');", start));
        const bool rollover = rolloverStart && *rolloverStart <= start;
        if (!(row.amount > 0)) continue;
        if (end < today)
            SubCategorySync::addBudgetHistory(row.catKey, row.subCatKey, "E", row.amountText, start, end, "0.0",
                                              rollover);
        else if (end < nextCycle)
            SubCategorySync::setBudget2(row.catKey, row.subCatKey, -1, row.amountText, 0, start, rollover, "0.0", "E",
                                        0, false, false);
        // Budgets of later cycles are not carried over.
    }
    if (rolloverStart)
        for (const std::string& subCatKey : columnValues(getDateBase(), "SELECT subCatKey FROM BudgetSettings;"))
            SubCategorySync::adjustBudgetHistory(integerValue(subCatKey), *rolloverStart);
    finishDataStep(17);
    return true;
}

bool db::evolveDataToVersion18() {
    beginTransaction();
    deleteStrayExpenseMovements();
    runSql(
        "DELETE from BudgetHistory WHERE key not in (select min(key) From BudgetHistory Group by catKey, SubCatKey, "
        "StartDate, endDate);",
        "Couldn't delete duplicate BudgetHistory records");
    runSql("DELETE From BudgetHistory WHERE catKey not in (select key from Category);",
           "Couldn't delete orphan BudgetHistory records");
    runSql("DELETE From BudgetHistory WHERE subCatKey not in (select key from SubCategory);",
           "Couldn't delete orphan BudgetHistory records");
    // A device of a group that is not its primary gets the primary's budgets by replication.
    if (!isInAGroup() || amIPrimary()) {
        struct Budgeted {
            int key, catKey;
            std::string amount;
        };
        std::vector<Budgeted> budgeted;
        {
            fnd::SqlStatement stmt(getDateBase(), "SELECT key, catKey, amount FROM SubCategory where amount > 0;");
            while (stmt.step()) budgeted.push_back({stmt.columnInt(0), stmt.columnInt(1), stmt.columnText(2)});
        }
        const std::string monthStart = lookUp("SELECT date('now', 'localtime', 'start of month');");
        for (const auto& b : budgeted) {
            const std::string existing = lookUp(
                fnd::sql("SELECT key from BudgetSettings WHERE budgetType = 'E' and catKey = %d and subCatKey = %d;",
                         b.catKey, b.key));
            if (integerValue(existing) == 0)
                SubCategorySync::setBudget2(b.catKey, b.key, -1, b.amount, 0, monthStart, false, "0.0", "E", 0, false,
                                            true);
        }
    }
    finishDataStep(18);
    return true;
}

bool db::evolveDataToVersion19() {
    beginTransaction();
    finishDataStep(19);
    return true;
}

bool db::evolveDataToVersion20() {
    beginTransaction();
    deleteOrphanExpenses();
    const std::string home = lookUp("SELECT currency FROM Settings;");
    const auto inHomeCurrency = [&](const char* table) {
        const fnd::SqlFragment name(table);
        runSql(fnd::sql("UPDATE %@ SET currency = %@;", name, home),
               fnd::format("Couldn't update currency in %@", table));
        runSql(fnd::sql("UPDATE %@ SET currencyAmount = amount;", name),
               fnd::format("Couldn't update currencyAmount in %@", table));
    };
    for (const char* table : {"Expense", "Income", "RecurringExpense", "RecurringIncome"}) inHomeCurrency(table);
    runSql(fnd::sql("UPDATE Account SET currency = %@;", home), "Couldn't update currency in Account");
    for (const char* table : {"Bill", "RecurringBill", "Transfer", "RecurringTransfer"}) inHomeCurrency(table);
    finishDataStep(20);
    return true;
}

bool db::evolveDataToVersion21() {
    beginTransaction();
    deleteOrphanExpenses();
    runSql("DELETE FROM RecurringExpense where subCatKey = 0 or catKey = 0;", "Consistency check 3 failed");
    runSql("DELETE FROM Expense where subCatKey = 0 or catKey = 0;", "Consistency check 4 failed");
    finishDataStep(21);
    return true;
}

namespace {
bool cleanUpOnly(int version) {
    beginTransaction();
    db::consistencyCleanup();
    finishDataStep(version);
    return true;
}
}  // namespace

bool db::evolveDataToVersion22() { return cleanUpOnly(22); }
bool db::evolveDataToVersion23() { return cleanUpOnly(23); }

bool db::evolveDataToVersion24() {
    beginTransaction();
    consistencyCleanup();
    for (const char* table : {"RecurringExpense", "RecurringIncome", "RecurringBill"})
        runSql(fnd::sql("UPDATE %@ SET generateNow = 'N' WHERE endDate ISNULL;", fnd::SqlFragment(table)),
               "Couldn't run sqlChanges");
    finishDataStep(24);
    return true;
}

bool db::evolveDataToVersion25() { return cleanUpOnly(25); }
bool db::evolveDataToVersion26() { return cleanUpOnly(26); }
