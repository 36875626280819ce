// db's schema steps: the chain from the seed database up to the current version, run at an open
// whose version check found the ledger behind, and the columns kept beside the schema.
#include <sqlcipher/sqlite3.h>
#include <unicode/locid.h>
#include <unicode/ucurr.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "Classes/ledger/core/DeviceIdentity.h"
#include "Classes/ledger/core/LedgerEvents.h"
#include "Classes/ledger/core/db.h"
#include "Classes/ledger/core/dbShared.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

using namespace dbshared;

namespace {

// The bundled file holds the ledger at version 1, so the steps from 2 on may count on its tables,
// such as SubCategory, Expense and Settings, being there without creating them.
constexpr const char* kSeedResource = "brivane.db";

// What a run of the chain leaves for later callers. The mutex guards both other fields, and the
// four functions in dbshared below take it for each access, so other threads may ask while
// setupDatabase() works.
struct Upgrade {
    std::mutex mutex;
    // Holds one alert at a time: a newer one replaces it, and takeUpgradeAlert() empties it.
    std::optional<Alert> pendingAlert;
    // Stays false until setupDatabase() has run each step up to kSchemaVersion; a version outside
    // the range it accepts leaves it false too.
    bool chainReachedCurrent = false;
};

// The state is built at the first call, which C++ makes safe between threads, so it does not
// depend on the order in which static objects of other source files are initialised.
Upgrade& upgradeState() {
    static Upgrade u;
    return u;
}

// Steps 5 to 26 ask this after earlier steps have recorded versions, so it works only as long as
// oldVersion() keeps giving the version found before the chain began. A schema built apart counts
// as an upgrade: it gets no default categories and takes the branches meant for existing ledgers.
bool isFreshInstall() { return !buildingApart() && db::oldVersion() == 0; }

// ---- Statement helpers of the steps ----

void upgrade(const std::string& sql) { db::runSql(sql, kUpgradeMessage); }

// Table, column and type go into the statement as they stand, without quotes, so pass constants
// from the code and no data. SQLite refuses the statement when the column exists already and
// leaves that column with its values, which is what happens when a step from 15 on is repeated.
void addColumn(const char* table, const char* column, const char* type) {
    upgrade(fnd::sql("ALTER TABLE %@ ADD COLUMN %@ %@;", fnd::SqlFragment(table), fnd::SqlFragment(column),
                     fnd::SqlFragment(type)));
}

// SQLite keeps this number per connection, not per table, so read it before the next INSERT on the
// same connection. It is 0 when there is no connection or nothing has been inserted through it
// yet.
sqlite3_int64 lastInsertRowId() {
    sqlite3* handle = db::getDateBase();
    return handle ? sqlite3_last_insert_rowid(handle) : 0;
}

// The row just inserted into the table was made on this device: its device key is its own key.
sqlite3_int64 keepKeyAsDeviceKey(const char* table, const char* message) {
    // Call this straight after the INSERT into the same table: an insert elsewhere in between
    // would hand over the other table's key. It relies on key being the table's INTEGER PRIMARY
    // KEY, which SQLite makes the same as the rowid. The UPDATE does not change the last inserted
    // rowid.
    const sqlite3_int64 key = lastInsertRowId();
    db::runSql(fnd::sql("UPDATE %@ SET deviceKey = %d WHERE key = %d;", fnd::SqlFragment(table), key, key), message);
    return key;
}

// A value read from one table to be written into another statement: numbers keep SQLite's own
// text form, NULL stays NULL, and anything else goes in as a quoted literal.
fnd::SqlFragment sqlNumberOrLiteral(const fnd::SqlStatement& stmt, int column) {
    // The type has to be asked before columnText() reads the value, because SQLite leaves the
    // reported type undefined once a read has converted the column.
    switch (sqlite3_column_type(stmt.get(), column)) {
        case SQLITE_NULL:
            return fnd::SqlFragment("NULL");
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return fnd::SqlFragment(stmt.columnText(column));
        default: {
            const std::string text = stmt.columnText(column);
            char* end = nullptr;
            // Text counts as a number when strtod reads it to the very end and it holds nothing
            // but digits, signs, a point, an exponent or spaces. "12.50" goes in bare, while "12
            // apples" and the empty text become quoted literals. The character test also turns
            // away "inf", "nan" and "0x1F", which strtod accepts but which would not be the same
            // number in SQL.
            std::strtod(text.c_str(), &end);
            const bool numeric =
                !text.empty() && end && *end == '\0' && text.find_first_not_of("0123456789+-.eE ") == std::string::npos;
            return fnd::SqlFragment(numeric ? text : fnd::sqlLiteral(text));
        }
    }
}

// A SQLite datetime text "yyyy-MM-dd HH:mm:ss"; anything else reads as no date.
bool isDateTimeText(const std::string& text) {
    // Each 'd' stands for one digit and any other character for itself. Only the shape is tested,
    // not the calendar: "2024-03-01 00:00:00" passes, "2024-03-01" fails by its length, and
    // "2024-13-45 00:00:00" would pass. Texts of this shape run from year to second in fixed
    // widths, so comparing them as plain strings compares the dates.
    static constexpr const char* kShape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != std::char_traits<char>::length(kShape)) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
    }
    return true;
}

// Step 8 writes both values into Settings. The currency code stays empty when ICU knows no
// currency for the locale, and the identifier is the language alone when the locale has no
// country.
struct DeviceLocale {
    std::string currencyCode;
    std::string identifier;
};

// The device's locale and the currency a currency formatter of that locale would show.
DeviceLocale deviceLocale() {
    // The identifier is put together from language and country, so a script is dropped:
    // "zh_Hant_TW" becomes "zh_TW". The currency lookup below gets the full ICU name instead.
    const icu::Locale& locale = icu::Locale::getDefault();
    DeviceLocale result;
    const std::string language = locale.getLanguage();
    const std::string country = locale.getCountry();
    result.identifier = country.empty() ? language : language + "_" + country;
    UErrorCode status = U_ZERO_ERROR;
    // There is room for the three letters of a currency code and the closing zero. The copy below
    // stops at a zero, so a shorter answer adds no zero characters to the string, and a failed
    // lookup adds nothing.
    UChar code[4] = {};
    ucurr_forLocale(locale.getName(), code, 4, &status);
    if (U_SUCCESS(status))
        for (int i = 0; i < 3 && code[i]; ++i) result.currencyCode += static_cast<char>(code[i]);
    return result;
}

// ---- Step 2: the first run of the day, decided once per process ----
bool firstRunTested = false;
// Read by step 2 for the recurring entries that fall on today. It stays false when the last run is
// missing, unreadable or later than today, so those cases are treated like a second run on the
// same day.
bool firstRunOfDay = false;

// Compares the day of the last run with today, both cut to midnight by SQLite, so that plain text
// order is day order. A last run at 2024-03-01 18:20 gives "2024-03-01 00:00:00"; at 07:05 the
// next morning today is "2024-03-02 00:00:00", the comparison is negative and the flag is set.
void decideFirstRunOfDay() {
    // A schema built apart has no rows this decides about, and leaves the ledger's decision to it.
    if (firstRunTested || buildingApart()) return;
    // Set before the queries, so whatever they answer stands for the rest of the process, even
    // when a date cannot be read.
    firstRunTested = true;
    const std::string lastRun =
        db::getSingleValueFromSql("select datetime(lastRun, 'start of day') from settings;", kUpgradeMessage);
    // The local time is fetched first and cut to the day in a second query, so the day changes at
    // local midnight and not at midnight UTC.
    const std::string now = db::getSingleValueFromSql("select datetime('now', 'localtime');", kUpgradeMessage);
    const std::string today =
        db::getSingleValueFromSql(fnd::sql("select datetime(%@, 'start of day');", now), kUpgradeMessage);
    // A missing or unreadable date compares as the same day.
    const int order = isDateTimeText(lastRun) && isDateTimeText(today) ? lastRun.compare(today) : 0;
    // With a clock that has been set back the flag keeps its starting value of false; the case is
    // only logged.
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
// A create statement gives the table as its own step made it, and later columns come from later
// steps: here checked in step 5 and transDate in step 10. Adding a column to this text would clash
// with the later ALTER TABLE and would not reach ledgers already past step 3.
constexpr const char* kCreateAccountLog =
    "CREATE TABLE AccountLog(key INTEGER PRIMARY KEY, accountKey INTEGER, timeStamp DATETIME, transType INTEGER, "
    "transKey INTEGER, transAmount REAL, newBalance REAL);";
constexpr const char* kCreatePayee =
    "CREATE TABLE Payee (key INTEGER PRIMARY KEY, name TEXT, accountNum TEXT, phoneNum TEXT, webURL TEXT);";
// billType, recurringKey, catKey and the other newer columns are added by steps 11, 12, 20, 21 and
// 26. A bill inserted without a value for paid counts as paid.
constexpr const char* kCreateBill =
    "CREATE TABLE Bill (key INTEGER PRIMARY KEY, payeeKey INTEGER, amount REAL, dueDate  DATE, paid CHAR(1) "
    "DEFAULT 'Y', expenseKey INTEGER);";
constexpr const char* kCreateRecurringTransfer =
    "CREATE TABLE RecurringTransfer(key INTEGER PRIMARY KEY, name TEXT, fromAccount INTEGER, toAccount INTEGER, "
    "amount REAL DEFAULT 0.00, timesAYear INTEGER, nextGenDate DATE, modulus INTEGER, notes TEXT);";
// The table has no key column of its own. Step 11 inserts a single row right after creating it,
// and updates without a WHERE clause would reach that row.
constexpr const char* kCreateSyncInfo =
    "CREATE TABLE SyncInfo (inAGroup CHAR(1), groupName TEXT, password TEXT, passwordEmail TEXT, lastUpdateSeq "
    "INTEGER, enforceRestrictions CHAR(1), lastSync DATETIME);";
constexpr const char* kCreateDeviceInfo =
    "CREATE TABLE DeviceInfo(key INTEGER PRIMARY KEY, deviceId TEXT, deviceName TEXT, isActive CHAR(1), isPrimary "
    "CHAR(1));";
constexpr const char* kCreateSyncUpdate =
    "CREATE TABLE SyncUpdate(key INTEGER PRIMARY KEY, updateType TEXT, uuid TEXT, payload TEXT);";
// The device pair is part of the table from the start, because step 11 creates it in the same run
// that adds the pair to the older tables.
constexpr const char* kCreateRecurringExpense =
    "CREATE TABLE RecurringExpense (key INTEGER PRIMARY KEY, subCatKey INTEGER, catKey INTEGER, amount TEXT, "
    "timesAYear INTEGER, nextGenDate DATE, modulus INTEGER, payFrom INTEGER, payee INTEGER, notes TEXT, "
    "deviceIdKey INTEGER, deviceKey INTEGER);";
// One row holds the amount of one subcategory for one month of one year; step 11 fills it for the
// past and adds an index over those four columns. Nothing in the table itself prevents two rows
// for the same month.
constexpr const char* kCreateBudget =
    "CREATE TABLE Budget(key INTEGER PRIMARY KEY, catKey INTEGER, subCatKey INTEGER, month INTEGER, year INTEGER, "
    "amount TEXT);";
// Unlike the other recurring tables this one has recurringIndex in place of timesAYear, so the
// conversion of yearly counts in step 12 passes it by.
constexpr const char* kCreateRecurringBill =
    "CREATE TABLE RecurringBill (key INTEGER PRIMARY KEY, billType INTEGER DEFAULT 0, payeeOrAccountKey INTEGER, "
    "amount TEXT, nextGenDate  DATE, recurringIndex INTEGER, modulus INTEGER, deviceIdKey INTEGER, deviceKey "
    "INTEGER);";
// Created without IF NOT EXISTS, like the other tables of the steps: when step 15 is repeated
// SQLite refuses the statement, and the table stays as it is with its rows.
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
// exchangeRate is TEXT and stays NULL for the currencies step 20 merely lists; that step gives the
// home currency the rate 1.0, which makes it the unit the other rates refer to.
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
    // The name is a key for L(), so what lands in the ledger is the translated text; the icon name
    // is stored unchanged.
    const char* name;
    const char* icon;
    // Goes straight into SubCategory.expenseType. The table below uses 0, 1 and 2; 1 is also the
    // column's default, and step 5 gives 0 to the subcategories with autoGenExpEntry 'Y'.
    int expenseType;
};
struct DefaultCategory {
    const char* name;
    const char* icon;
    std::vector<DefaultSubCategory> subCategories;
};

// The order of this list is the order a new ledger stores, since step 14 numbers rows as it walks
// through it. Step 5 also has fixed subcategory keys that match this order counted from 1, so
// moving or inserting an entry here would break that match.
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
// Step 20 inserts these in order into the new table, where they get the keys 1 to 6. It also
// searches the codes for the home currency, so a code must be spelled exactly as Settings holds
// it.
constexpr std::array<SeedCurrency, 6> kSeedCurrencies = {{
    {"USD", "United States Dollar (USD)", "en_US"},
    {"GBP", "British Pound (GBP)", "en_GB"},
    {"EUR", "Euro (EUR)", "fr_FR"},
    {"JPY", "Japanese Yen (JPY)", "ja_JP"},
    {"CAD", "Canadian Dollar (CAD)", "en_CA"},
    {"AUD", "Australian Dollar (AUD)", "en_AU"},
}};

}  // namespace

namespace dbshared {

// Replaces an alert still waiting, so a caller that comes late finds the latest one.
void keepUpgradeAlert(const Alert& alert) {
    std::lock_guard lock(upgradeState().mutex);
    upgradeState().pendingAlert = alert;
}

// The swap takes the alert out and leaves the slot empty under the same lock, so of two callers
// just one gets it and the other an empty optional.
std::optional<Alert> takeUpgradeAlert() {
    std::optional<Alert> alert;
    std::lock_guard lock(upgradeState().mutex);
    alert.swap(upgradeState().pendingAlert);
    return alert;
}

// setupDatabase() calls this once at the end of its run, with false as well as true, so a failed
// run clears the success of an earlier one.
void setChainReachedCurrent(bool reached) {
    std::lock_guard lock(upgradeState().mutex);
    upgradeState().chainReachedCurrent = reached;
}

bool chainReachedCurrent() {
    std::lock_guard lock(upgradeState().mutex);
    return upgradeState().chainReachedCurrent;
}

}  // namespace dbshared

// ---------------------------------------------------------------------------------------------
// The upgrade

bool db::setupDatabase() {
    // Zero stands for no ledger yet, which makes the loop below begin with createDBVersion1(). Any
    // other version in range begins with the step after it: a ledger at 14 runs steps 15 to 26.
    const int version = oldVersion();
    // A new install has no data to convert, so its owner sees no upgrade alert.
    if (version != 0) {
        Alert alert{fnd::format("Brivane %@ %@", shortVersionString(), L("Upgrade")),
                    L("Updating data for the new version of Brivane. Please wait.."), L("OK")};
        present(alert);
        keepUpgradeAlert(alert);
    }
    bool reached = false;
    // A ledger already at kSchemaVersion is turned away here too, and the function then returns
    // false. Call it only when the version check has found the ledger behind.
    if (version < 0 || version >= kSchemaVersion) {
        fnd::logf("Invalid current DB Version: %d", version);
    } else {
        reached = true;
        // The first step that returns false ends the chain, so no later step works on a ledger its
        // predecessor could not prepare. Of the steps in the table only createDBVersion1() does
        // so, when the seed cannot be copied.
        for (int next = version + 1; next <= kSchemaVersion && reached; ++next) reached = schemaStep(next)();
    }
    // Stored before the timer can fire, so a listener of DataStepsDue can ask
    // chainReachedCurrent() and get this run's answer. The event is sent one second later, once,
    // and also when the chain did not reach the end.
    setChainReachedCurrent(reached);
    // The data steps (performDataUpgradeAsync) write through the write classes above the database.
    fnd::RunLoop::main().scheduleTimer(1.0, false,
                                       [](fnd::Timer&) { LedgerEvents::tell(LedgerEvents::Event::DataStepsDue); });
    return reached;
}

// Version n sits at index n - 1, so version 1 is the first entry and 26 the last. When
// kSchemaVersion grows, its step must be appended: with an entry missing the array would be filled
// with a null pointer, which the loops over the versions would then call.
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

// Every addition is tested for first, so this can run at any open, on a ledger of any age, and
// does nothing the second time. No schema step makes these columns; buildAndDescribe() therefore
// lists them as local, and schemaProblem() asks for them only in a ledger that has been opened.
void db::addLocalColumns() {
    for (const char* table : {"RecurringExpense", "RecurringTransfer", "RecurringBill"})
        if (tableExists(table) && !columnExists(table, "startDate")) addColumn(table, "startDate", "DATE");
    // How far each definition's schedule has been made, as this device knows it (NULL: nothing yet).
    for (const char* table : {"RecurringExpense", "RecurringIncome", "RecurringTransfer", "RecurringBill"}) {
        // A ledger that has not passed the step creating the table gets the columns at a later
        // call.
        if (!tableExists(table)) continue;
        if (!columnExists(table, "madeCount")) addColumn(table, "madeCount", "INTEGER");
        if (!columnExists(table, "madeThrough")) addColumn(table, "madeThrough", "DATE");
    }
    // The start a budget setting's periods count from, so that they keep its day of the month.
    if (tableExists("BudgetSettings") && !columnExists("BudgetSettings", "scheduleStart"))
        addColumn("BudgetSettings", "scheduleStart", "DATE");
}

// Runs after the chain has finished, because the indexes need tables such as AccountTrans, which
// step 15 creates. All three parts can be repeated without changing what is there.
void db::addLocalSchema() {
    addLocalColumns();
    addLocalIndexes();
    addLocalTables();
}

// IF NOT EXISTS looks at the index name and not at its columns. To change the columns of an index,
// give it a new name or drop the old one, or ledgers that have it will keep the old form.
void db::addLocalIndexes() {
    // The account register's pages, newest first, with every column a page reads.
    runSql(
        "CREATE INDEX IF NOT EXISTS AccountTransRegisterIndex ON AccountTrans(accountKey, transDate, timeStamp, "
        "key, transType, transKey, transAmount, checked);",
        kUpgradeMessage);
    // The payee list's letters and each payee's total.
    runSql("CREATE INDEX IF NOT EXISTS PayeeNameIndex ON Payee(name);", kUpgradeMessage);
    // With isDetailEntry and amount in the index, a payee's sum can be read from the index alone,
    // without visiting the Expense rows.
    runSql("CREATE INDEX IF NOT EXISTS ExpensePayeeKeyIndex ON Expense(payeeKey, isDetailEntry, amount);",
           kUpgradeMessage);
    // An outbox row by its uuid: whether a received change gives way to one of this device's waiting
    // changes, and the removal of a row the relay took, cost the same however many rows wait.
    runSql("CREATE INDEX IF NOT EXISTS SyncUpdateUuidIndex ON SyncUpdate(uuid);", kUpgradeMessage);
    // A record by its origin pair, in every replicated table: a received addition looks its origin
    // up before it is stored, and every reference of a received operation is read this way.
    for (const char* table :
         {"Category", "SubCategory", "Expense", "Income", "Bill", "Payee", "Account", "Transfer", "RecurringExpense",
          "RecurringIncome", "RecurringTransfer", "RecurringBill", "BudgetSettings"}) {
        // Tables without the origin pair are skipped. The names built here equal those of step 11
        // for Expense, Income, Bill, Account and Payee, so for these five nothing is added; the
        // remaining tables get their first index on the pair.
        if (!columnExists(table, "deviceIdKey") || !columnExists(table, "deviceKey")) continue;
        runSql(fnd::sql("CREATE INDEX IF NOT EXISTS %@DeviceIdDeviceKeyIndex ON %@(deviceIdKey, deviceKey);",
                        fnd::SqlFragment(table), fnd::SqlFragment(table)),
               kUpgradeMessage);
    }
}

// An existing table keeps its shape, whatever its statement says later. A new column for one of
// these tables needs a checked ALTER TABLE as in addLocalColumns(), besides the change to the text
// here.
void db::addLocalTables() {
    // The statements run one by one in this order, so each table has to stand before its indexes.
    // In SyncOwnUndo the columns c0 to c47 have no type, so SQLite stores each value as it was
    // given, without converting it. A captured row can have at most 48 columns, and their 48
    // change bits fit in one 64-bit integer.
    for (const char* statement : {
             // One row per record a queued change of this device touches, by the change's uuid.
             "CREATE TABLE IF NOT EXISTS SyncOwnChange (uuid TEXT NOT NULL, subject TEXT NOT NULL);",
             "CREATE INDEX IF NOT EXISTS SyncOwnChangeSubjectIndex ON SyncOwnChange(subject);",
             "CREATE INDEX IF NOT EXISTS SyncOwnChangeUuidIndex ON SyncOwnChange(uuid);",
             // Written by earlier versions (the relay's number of this device's last change to a
             // record); SyncOwnSent holds the numbers now.
             "CREATE TABLE IF NOT EXISTS SyncOwnSequence (subject TEXT PRIMARY KEY, seq INTEGER NOT NULL);",
             "CREATE TABLE IF NOT EXISTS SyncSetAside (key INTEGER PRIMARY KEY, updateType TEXT, payload TEXT, "
             "uuid TEXT, operation TEXT, reason TEXT);",
             "CREATE TABLE IF NOT EXISTS SyncUnapplied (key INTEGER PRIMARY KEY, seq INTEGER, senderId TEXT, why "
             "INTEGER);",
             "CREATE TABLE IF NOT EXISTS SyncRefusedOrigin (subject TEXT PRIMARY KEY);",
             // The rows of the categories, subcategories, accounts and payees this device removed,
             // and of what went with them, by the record's origin name, each as a JSON object.
             "CREATE TABLE IF NOT EXISTS RemovedRecord (origin TEXT NOT NULL, tbl TEXT NOT NULL, row TEXT NOT NULL);",
             "CREATE INDEX IF NOT EXISTS RemovedRecordOriginIndex ON RemovedRecord(origin);",
             // The largest key each table held in a row since deleted: no new row takes it again.
             "CREATE TABLE IF NOT EXISTS KeyHighWater (tbl TEXT PRIMARY KEY, key INTEGER NOT NULL);",
             // The states of the rows this device's own changes wrote, before they wrote them, by the
             // change's uuid, in the order of the writes; a row's columns in c0.., and for a changed
             // row the columns the write changed, one bit each (RowCapture).
             "CREATE TABLE IF NOT EXISTS SyncOwnUndo (id INTEGER PRIMARY KEY, uuid TEXT, tbl TEXT NOT NULL, rid "
             "INTEGER NOT NULL, present INTEGER NOT NULL, changed INTEGER, c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, "
             "c10, c11, c12, "
             "c13, c14, c15, c16, c17, c18, c19, c20, c21, c22, c23, c24, c25, c26, c27, c28, c29, c30, c31, c32, "
             "c33, c34, c35, c36, c37, c38, c39, c40, c41, c42, c43, c44, c45, c46, c47);",
             "CREATE INDEX IF NOT EXISTS SyncOwnUndoUuidIndex ON SyncOwnUndo(uuid);",
             "CREATE INDEX IF NOT EXISTS SyncOwnUndoRowIndex ON SyncOwnUndo(rid);",
             // This device's uploads on their way, until the relay's reply comes.
             "CREATE TABLE IF NOT EXISTS SyncInDoubt (uuid TEXT PRIMARY KEY);",
             // This device's changes the relay took, with its number, until every change it
             // numbered before them has been received.
             "CREATE TABLE IF NOT EXISTS SyncOwnSent (uuid TEXT PRIMARY KEY, seq INTEGER NOT NULL, payload TEXT NOT "
             "NULL);",
             // Received changes not applied because a later change of this device's, by its uuid, sets
             // the same records whole: should that change be taken back, they apply in its place.
             "CREATE TABLE IF NOT EXISTS SyncOwnPassedOver (uuid TEXT NOT NULL, seq INTEGER NOT NULL, payload TEXT "
             "NOT NULL);",
             "CREATE INDEX IF NOT EXISTS SyncOwnPassedOverUuidIndex ON SyncOwnPassedOver(uuid);",
             // A row while the ledger, restored from a backup, may lack changes this device made after it
             // and the relay numbered: downloads read the relay's log, this device's own changes with the
             // others', until they reach its end.
             "CREATE TABLE IF NOT EXISTS SyncOwnRefetch (since INTEGER NOT NULL);",
         })
        runSql(statement, kUpgradeMessage);
}

// ---------------------------------------------------------------------------------------------
// Schema steps

bool db::createDBVersion1() {
    // A ledger file that already has content is kept and simply recorded as version 1. A file
    // whose size cannot be read counts as empty and takes the seed.
    const std::string path = databasePath();
    // An empty file is no ledger (the open after a failed copy creates one): it takes the seed.
    if (!fnd::Files::exists(path) || fnd::Files::size(path).value_or(0) == 0) {
        closeDataBase();  // a connection may hold the empty file
        const std::string seed = fnd::Files::resourcePath(kSeedResource);
        std::string why;
        if (!fnd::Files::copy(seed, path, &why)) {
            // A copy that broke off part way is no ledger either.
            if (!fnd::Files::isDirectory(path)) fnd::Files::remove(path);
            // Returning false stops setupDatabase() before step 2, and no version is recorded.
            refuseLedger(fnd::format("Couldn't copy the seed database %@ to %@: %@", seed, path, why));
            return false;
        }
    }
    recordVersion(1);
    writeVersionPlist(1);
    return true;
}

bool db::evolveSchemaToVersion2() {
    // Steps 2 to 6, 8, 9 and 11 to 14 follow one pattern: changes and recordVersion() inside a
    // transaction, then the commit, then version.plist. As the plist comes last, it does not name
    // a version whose changes were not yet committed.
    beginTransaction();
    addColumn("SubCategory", "recurExpAmount", "TEXT");
    addColumn("SubCategory", "nextGenDate", "DATE");
    addColumn("SubCategory", "timesAYear", "INTEGER");
    addColumn("SubCategory", "modulus", "INTEGER");
    // Turns an amount that covers several months into one month's share: 300.0 with a forPeriod of
    // 3 gives 100.0. SQLite answers a division by zero with NULL, so a forPeriod of 0 leaves no
    // amount.
    upgrade("UPDATE SubCategory SET recurExpAmount = amount/forPeriod WHERE autoGenExpEntry = 'Y';");
    upgrade("UPDATE SubCategory SET timesAYear = 12 WHERE autoGenExpEntry = 'Y';");
    upgrade("UPDATE SubCategory SET modulus = 0 WHERE autoGenExpEntry = 'Y';");
    decideFirstRunOfDay();

    // The rows are read to the end and the statement is closed before the updates begin, so no
    // SELECT is still walking through SubCategory while its rows change.
    std::vector<std::pair<int, int>> recurring;  // key, autoGenDay
    {
        fnd::SqlStatement stmt(getDateBase(), "SELECT key, autoGenDay from SubCategory WHERE autoGenExpEntry = 'Y';");
        while (stmt.step()) recurring.emplace_back(stmt.columnInt(0), stmt.columnInt(1));
    }
    // The day of the month as a number, to be compared with autoGenDay.
    const int today = integerValue(getCurDateAsDD());
    for (const auto& [key, day] : recurring) {
        // Days already past go to next month, days to come stay in this one. On the 15th, an entry
        // for day 10 gets the first of next month plus 9 days, the 10th; one for day 20 gets the
        // 20th of this month. An entry for the 15th itself stays due today on the day's first run
        // and otherwise moves to next month.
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
    // Rows that exist already read the default 0, which refers to no account, since SQLite numbers
    // keys from 1. Step 12 resets a payFrom without an account to the same value.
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
    // SQLite applies the default of an added column to existing rows as well, so the row in
    // Settings needs no UPDATE.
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
    // These fixed keys mean something only while the rows are still those a new ledger starts
    // with, so existing ledgers are left alone. They follow defaultCategories() counted from 1: 24
    // is Auto Loan with type 0, and 19 is Books/Magazines with type 2.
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
// Gives seqNum the values 0, 1, 2 and so on in the order of the keys, closing gaps: keys 3, 7 and
// 9 get 0, 1 and 2. All keys are collected before the first UPDATE.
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
    // The seqNum columns must have been added above before this runs. SubCategory is numbered
    // through as a whole, not anew for each category.
    numberRows("Category", "Couldn't update Category seqNum");
    numberRows("SubCategory", "Couldn't update SubCategory seqNum");
    recordVersion(6);
    commitTransaction();
    writeVersionPlist(6);
    return true;
}

bool db::evolveSchemaToVersion7() {
    // Removes master expenses that no detail row points to through masterKey. The step has no
    // transaction, but an interrupted run can be repeated: a master already deleted is not found
    // again, and version 7 is recorded after the last one.
    std::vector<int> masters;
    {
        fnd::SqlStatement stmt(getDateBase(), "SELECT key FROM Expense WHERE isDetailEntry = 'N';");
        // A master with the key -1 is passed over and stays, with or without details.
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
    // Replaces whatever currency and locale Settings held with those of the device. Step 20 reads
    // the currency back from there as the home currency.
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
    // Log rows of type 3 belong with types 1 to 3, which refer to Expense, and those of type 6
    // with 4 to 6, which refer to Income. Each marks the point up to which its transKey no longer
    // leads to a record.
    std::vector<LogRow> deletions;
    {
        fnd::SqlStatement stmt(getDateBase(),
                               "SELECT key, transKey, transType FROM AccountLog WHERE transType in (3, 6);");
        while (stmt.step()) deletions.push_back({stmt.columnInt(0), stmt.columnInt(1), stmt.columnInt(2)});
    }
    // The bound on key protects a later record that got the same key again. With log rows 10 (type
    // 1), 14 (type 3) and 20 (type 1) all for transKey 5, rows 10 and 14 are set to 0 and row 20
    // keeps its link. This has to happen before the dates are filled, as they depend on transKey
    // being 0 or not.
    for (const auto& row : deletions) {
        const fnd::SqlFragment types(row.transType == 3 ? "(1, 2, 3)" : "(4, 5, 6)");
        runSql(fnd::sql("UPDATE AccountLog SET transKey = 0 WHERE key <= %d and transKey = %d and transType in %@;",
                        row.key, row.transKey, types),
               "Can't update account log entries");
    }
    beginTransaction();
    addColumn("AccountLog", "transDate", "DATE");
    // Rows of these types are dated by the log time, without looking in Expense or Income.
    upgrade("UPDATE AccountLog SET transDate = date(timestamp) WHERE transType in (0, 7, 8);");
    upgrade(
        "UPDATE AccountLog SET transDate = date(timestamp) WHERE transKey = 0 and transType in (1, 2, 3, 4, 5, 6);");
    // Linked rows take the date of the expense itself, which can differ from the day it was
    // logged. Where the expense no longer exists, transDate stays NULL.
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

// Copies each subcategory with autoGenExpEntry 'Y' into a RecurringExpense row that refers back to
// it by subCatKey; the columns in SubCategory remain. The amount is carried as SQL text, so NULL
// stays NULL. timesAYear is still a count per year here and becomes a code in step 12.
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

// Writes one Budget row for each pair of month and budgeted subcategory: 3 months and 20
// subcategories make 60 rows. The months are those with at least one expense, up to and including
// the current one, and each gets the present monthly amount.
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
        // Subcategories without a positive amount get no rows. A NULL from a forPeriod of 0 reads
        // as 0.0 and is left out in the same way.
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
    // A record is known by its origin pair, deviceIdKey and deviceKey. The rows already here were
    // made on this device, so their own key serves as deviceKey; deviceIdKey follows below, once
    // the device has its row.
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

    runSql(fnd::sql("INSERT INTO DeviceInfo (deviceId) VALUES (%@);", DeviceIdentity::getDeviceID()),
           "Couldn't insert deviceId");
    // Has to be read right here, because moveRecurringExpenses() inserts further rows and would
    // change the last inserted key.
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

    // Both calls must come before the two updates of SubCategory below. Run between them,
    // addPastMonthlyBudgets() would divide an amount twice: 300 for 3 months is made 100, and
    // would come out as 33.3.
    moveRecurringExpenses(deviceIdKey);
    addPastMonthlyBudgets();
    runSql("UPDATE SubCategory SET amount = amount/forPeriod;", "Couldn't update amountForPeriod");
    // Follows the division on purpose: with forPeriod set to 1 first, the 300 would stay 300 and
    // count for a single month.
    runSql("UPDATE SubCategory SET forPeriod = 1;", "Couldn't update forPeriod");
    recordVersion(11);
    commitTransaction();
    writeVersionPlist(11);
    return true;
}

bool db::evolveSchemaToVersion12() {
    beginTransaction();
    // An expense needs its category and subcategory, so one that lost either is deleted. Payee and
    // account are optional, and a lost one is set to 0 instead, which keeps the recurring expense.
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
    // The updates run one after the other over the same column, so a code must not equal a count
    // handled later, or a row would be converted twice. None of the codes 0, 8, 10, 7, 6 and 2 is
    // one of the counts. A count missing from the table stays as it is.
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
    // After step 12 the codes reach no higher than 10, so a value from 12 up is a count that had
    // no code. It becomes 0, the code step 12 gives to 12 times a year.
    runSql("UPDATE RecurringExpense SET timesAYear = 0 WHERE timesAYear >= 12;", "Consistency check 3 failed");
    recordVersion(13);
    commitTransaction();
    writeVersionPlist(13);
    return true;
}

bool db::evolveSchemaToVersion14() {
    beginTransaction();
    if (isFreshInstall()) {
        // Step 11 inserted this device's row earlier, so it is looked up by the device id rather
        // than by the last inserted key.
        const int deviceIdKey = integerValue(getSingleValueFromSql(
            fnd::sql("SELECT key FROM DeviceInfo WHERE deviceId = %@;", DeviceIdentity::getDeviceID()),
            "Couldn't find key in DeviceInfo"));
        int categorySeq = 0;
        // Runs on across the categories: the five subcategories of Home/Rent get 0 to 4 and
        // Electricity, the first under Utilities, gets 5.
        int subCategorySeq = 0;
        for (const auto& category : defaultCategories()) {
            runSql(fnd::sql("INSERT INTO Category (name, icon, deleteOK, seqNum, deviceIdKey) VALUES (%@, %@, "
                            "'N', %d, %d);",
                            L(category.name), category.icon, categorySeq++, deviceIdKey),
                   "Couldn't add category");
            // The new category's key is needed by its subcategories below, so this comes before
            // any of them is inserted. Names are stored as L() gives them now; a later change of
            // language does not touch these rows.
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
    // Asked before the column is added, since afterwards the answer would be no every time.
    // Without this test a repeat at a later start would move balanceDate to that day for all
    // accounts.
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

// The step has nothing to change, but it holds its place so that the position in schemaStep()
// still matches the version number. Steps 18, 22 and 24 are kept for the same reason.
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
    // Has to be asked before the table is created. On a repeat it keeps the six currencies from
    // being inserted again and the exchange rates from being touched.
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
    // An account gets just a currency; the tables around it hold single amounts and also get
    // currencyAmount.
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
        // A home currency among the seeded ones, such as EUR, has its row set to the rate 1.0. Any
        // other, such as CHF, gets a new row named "Default Currency (CHF)" with the locale from
        // Settings, so that there is a row for the home currency in both cases.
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
    // Existing rows get 0, which is no definition's key, since SQLite starts numbering at 1.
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
    // The index speeds up finding an imported row by account and fiTID. It is not UNIQUE, so it
    // does not stop a second row with the same pair.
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
    // Each constant holds a whole column definition that is appended to the statement unquoted. A
    // schema built apart takes the second branch, so a fresh ledger can match ownSchema() only if
    // both constants name the same column.
    if (isFreshInstall()) {
        upgrade(std::string("ALTER TABLE Settings ADD COLUMN ") + kHomeScreenStyleFresh + ";");
        runSql("UPDATE Settings SET future7 = '1';", "Couldn't set iPadPortraitScreenStyle");
    } else {
        upgrade(std::string("ALTER TABLE Settings ADD COLUMN ") + kHomeScreenStyleUpgraded + ";");
    }
    commitTransaction();
    return true;
}

bool db::evolveSchemaToVersion26() {
    // Taken before the columns are added, so that deleteExpenseAfter is reset once. Without it a
    // repeat at the next start would undo a value set since.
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
    // The plist waits for the commit, as in the earlier steps. The question is put again after
    // recordVersion(), so oldVersion() must still answer 0 here, or a new ledger would get no
    // version.plist for its final version.
    if (isFreshInstall()) writeVersionPlist(kSchemaVersion);
    return true;
}
