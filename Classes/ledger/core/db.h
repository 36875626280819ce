#pragma once
// The main database file brivane.db in Documents: its path, the raw connection, the version check
// against version.plist (db.cpp), the schema chain from the seed database up to the current version
// (dbSchemaSteps.cpp), and the data steps that run one second after it (dbDataSteps.cpp). The data
// steps write through the write classes: the schema steps reach them only through
// LedgerEvents::Event::DataStepsDue, which LedgerWiring connects to performDataUpgradeAsync.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/RunLoop.h"

struct sqlite3;

class db {
public:
    static constexpr int kSchemaVersion = 26;
    // The app's version as people see it ("1.1"), the one the sync service is told.
    static std::string shortVersionString();

    // ---- The file, the connection and the version check ----
    static std::string databasePath();  // Documents/brivane.db
    // Remembers the version the ledger stands at: the later of version.plist's CurDBVersion and the
    // version recorded in brivane.db, or - for a ledger with neither - the one its tables show; 0
    // when there is no ledger yet (a fresh install). YES when that is the current version; a
    // version.plist that says otherwise is then written again.
    static bool softwareAndDBVersionMatches();
    // Whether brivane.db can serve as the ledger: the Documents folder exists and can be written,
    // and the file, unless it is missing or empty (it then takes the seed), reads as a database
    // with the ledger's tables, stands at a version this program knows (the later of version.plist's
    // and the one recorded in it, at most the current one) and holds the app's own tables of that
    // version (schemaProblem, NotYetOpened). When it cannot, the reason is logged and shown in an
    // alert (once per reason until closeDataBase) and the raw open answers nullptr without touching
    // the file.
    static bool checkLedger();
    // The reason found by the last check or seed copy; "" when none.
    static std::string ledgerProblem();
    // The connection (opened read-write, created when missing, serialized); nullptr when the open
    // fails or the ledger was refused.
    static sqlite3* getDateBase();
    // Also forgets a refused ledger, so the next open checks the file afresh.
    static void closeDataBase();
    // The connection when one is open, without opening one.
    static sqlite3* heldDataBase();
    // Writes the connection's write-ahead log into brivane.db and empties it, so that the file alone
    // holds the whole ledger. Anything that copies brivane.db (a backup, the group state) calls it
    // first. True when it worked or no connection is open.
    static bool checkpoint();
    // Writes a copy of the whole ledger to `path` (replaced when present) through the open
    // connection, so that no other descriptor of brivane.db is opened and closed in this process:
    // closing one would drop the connection's locks, and another process could then take the
    // write-ahead log away from under it. False (and nothing left at `path`) when it failed.
    static bool snapshotTo(const std::string& path);
    // The CurDBVersion remembered by the last version check ("0" when version.plist was missing)
    // and its integer value (0 means a fresh install).
    static std::string rememberedVersion();
    static int oldVersion();
    // Writes version.plist whole for `version` (Cur = version, Prev = version - 1).
    static bool writeVersionPlist(int version);
    // The same at `path` (a ledger from outside, made the app's own at `version`).
    static bool writeVersionPlist(int version, const std::string& path);
    // The version recorded inside brivane.db (its user_version), which each step sets in its own
    // transaction; 0 when there is no ledger yet or it predates the record.
    static int recordedVersion();
    // The version a ledger without either record stands at, read from the tables and columns the
    // steps leave.
    static int versionFromSchema();
    // The CurDBVersion a version.plist names (0 when it names none or cannot be read), and the
    // version recorded inside the database on `handle` (its user_version): a ledger stands at the
    // later of the two.
    // A number beyond the int range is kept as written, so that a refusal names it.
    static std::int64_t versionNamedIn(const std::string& plistPath);
    static int versionRecordedIn(sqlite3* handle);

    // The helpers of the schema and data steps, on getDateBase() without the lazy open.
    static std::string getSingleValueFromSql(const std::string& sql, const std::string& errorMsg);
    static void runSql(const std::string& sql, const std::string& error);
    static std::string getCurDateAsDD();  // today's day of month, "dd"

    // The same rules on an explicit connection, shared with Utilities: first non-NULL value of
    // column 0 (else ""), column 0 of every row with NULLs skipped, and the multi-statement runner
    // that logs "message: sql [error]." and answers false on failure.
    static std::string singleValue(sqlite3* handle, const std::string& sql);
    static std::vector<std::string> columnValues(sqlite3* handle, const std::string& sql);
    // The tables of a database (SQLite's own left out), and the columns of one of its tables, as
    // the file names them; none when they cannot be read. `schema` names an attached database.
    static std::vector<std::string> tableNames(sqlite3* handle, const std::string& schema = "main");
    static std::vector<std::string> columnNames(sqlite3* handle, const std::string& table,
                                                const std::string& schema = "main");
    // The columns of a table of the main database as its statement declares them; nullopt when they
    // cannot be read.
    struct DeclaredColumn {
        std::string name, type;
        std::string byDefault;  // the default as the statement writes it ("" for none)
        bool hasDefault = false;
        bool primaryKey = false;
        bool notNull = false;  // declared NOT NULL
    };
    static std::optional<std::vector<DeclaredColumn>> declaredColumns(sqlite3* handle, const std::string& table);
    static bool execute(sqlite3* handle, const std::string& sql, const std::string& message);

    // ---- The upgrade ----
    // Runs the schema steps from the remembered version up to the current one and schedules
    // performDataUpgradeAsync one second later in every case.
    static bool setupDatabase();
    // Welcomes a fresh install (whose schema steps recorded the current version), or runs the data
    // steps after an upgrade.
    static void performDataUpgradeAsync(fnd::Timer* timer);
    // At every open, after the schema steps: the columns this program keeps beside the schema of
    // version 26, added to a ledger that lacks them (a version-26 ledger from elsewhere included).
    // They are the start dates of recurring expenses, transfers and bills, from which a schedule
    // keeps its day of the month (recurring income has its own from the seed on), and of every
    // recurring table the count of occurrences made and the day of the last (madeCount, madeThrough),
    // and the start a budget setting's periods count from (BudgetSettings.scheduleStart).
    static void addLocalColumns();
    // The indexes the screens, reports and origin look-ups read through, made at every open when missing: they change
    // no result and no version, so a ledger of any origin (the seed, a restored backup, one that
    // synced its rows in) gets them, and an older version of the app still opens the file.
    static void addLocalIndexes();
    // The sync engine's own bookkeeping, made at every open when missing, and only ever read and
    // written by this device: what the device changed and the relay has yet to order or has ordered
    // (SyncOwnChange, SyncOwnSequence), the queued changes the relay refused for good (SyncSetAside),
    // the received changes that could not be applied (SyncUnapplied, SyncRefusedOrigin), and the
    // records it removed, kept until a change of the family uses them again (RemovedRecord).
    static void addLocalTables();
    // Everything an open makes beside the schema steps (the three above). Whatever the app comes to
    // make at every open belongs here: the checks of the app's own schema count it in.
    static void addLocalSchema();

    // ---- The app's own schema ----
    // A table as the app makes it: its columns, and which of them (or whether the whole table)
    // only addLocalSchema makes, so that a ledger not yet opened by this version may lack them.
    struct OwnTable {
        std::string name;
        std::vector<std::string> columns;
        std::vector<std::string> localColumns;  // those of `columns` that addLocalSchema adds
        bool local = false;                     // addLocalSchema makes the whole table
    };
    // The tables the app makes of a ledger at `version` (1..26; none outside): the seed, the schema
    // steps up to that version and, at the current version, addLocalSchema. Built once per process
    // and version on a database in memory (buildOwnSchema), never read from a ledger.
    static const std::vector<OwnTable>& ownSchema(int version);
    // Settings.homeScreenStyle as version 25 declares it: the only column whose statement differs
    // between a ledger made by a fresh install and one upgraded to that version.
    static constexpr const char* kHomeScreenStyleFresh = "homeScreenStyle INTEGER DEFAULT 1";
    static constexpr const char* kHomeScreenStyleUpgraded = "homeScreenStyle INTEGER DEFAULT 0";
    // Makes on `handle`, an empty database apart from the ledger, what the app makes of a ledger at
    // `version` (as ownSchema says), seed rows included. The ledger, its connection and version.plist
    // stay as they are. False when the seed cannot be read or the version is out of range.
    static bool buildOwnSchema(sqlite3* handle, int version);
    enum class SchemaCheck {
        NotYetOpened,  // what addLocalSchema makes may still be missing
        Opened,        // after addLocalSchema: all of it is there
        FromOutside,   // as NotYetOpened, and nothing that runs code: no trigger, view or virtual table
    };
    // What keeps the database on `handle` from being the app's own ledger at `version`: a table of
    // ownSchema(version) missing, a view or virtual table in its place, or a column missing. Other
    // tables and indexes may stand beside them. "" when nothing does.
    static std::string schemaProblem(sqlite3* handle, int version, SchemaCheck check);
    // The version whose tables and columns, as the seed and the schema steps leave them (what
    // addLocalSchema makes aside), the database on `handle` holds: exactly those of the app's
    // tables, whatever else stands beside them. Where steps leave the same tables, `stamped` picks
    // among them when it is one of them, else the latest does. 0 when no version's match.
    static int versionOfTables(sqlite3* handle, std::int64_t stamped);
    // After an open's steps and addLocalSchema: when the open ledger is not the app's own at the
    // current version, it is refused as checkLedger refuses a file (log, alert, the connection
    // closed and no SQL answered) and false is answered.
    static bool checkOpenedSchema();

    using Step = bool (*)();
    // The schema step that brings the file to `version` (1 is the seed copy); nullptr outside 1..26.
    static Step schemaStep(int version);
    // The data step of `version`; nullptr outside 15..26.
    static Step dataStep(int version);

    static bool createDBVersion1();
    static bool evolveSchemaToVersion2();
    static bool evolveSchemaToVersion3();
    static bool evolveSchemaToVersion4();
    static bool evolveSchemaToVersion5();
    static bool evolveSchemaToVersion6();
    static bool evolveSchemaToVersion7();
    static bool evolveSchemaToVersion8();
    static bool evolveSchemaToVersion9();
    static bool evolveSchemaToVersion10();
    static bool evolveSchemaToVersion11();
    static bool evolveSchemaToVersion12();
    static bool evolveSchemaToVersion13();
    static bool evolveSchemaToVersion14();
    static bool evolveSchemaToVersion15();
    static bool evolveSchemaToVersion16();
    static bool evolveSchemaToVersion17();
    static bool evolveSchemaToVersion18();
    static bool evolveSchemaToVersion19();
    static bool evolveSchemaToVersion20();
    static bool evolveSchemaToVersion21();
    static bool evolveSchemaToVersion22();
    static bool evolveSchemaToVersion23();
    static bool evolveSchemaToVersion24();
    static bool evolveSchemaToVersion25();
    static bool evolveSchemaToVersion26();

    // Data steps: each runs in one transaction that also records its version in the database, then
    // writes version.plist for it, and answers YES. The budget conversions (17, 18) go through
    // SubCategorySync's budget writes, so that in a group they reach the other devices.
    static bool evolveDataToVersion15();
    static bool evolveDataToVersion16();
    static bool evolveDataToVersion17();
    static bool evolveDataToVersion18();
    static bool evolveDataToVersion19();
    static bool evolveDataToVersion20();
    static bool evolveDataToVersion21();
    static bool evolveDataToVersion22();
    static bool evolveDataToVersion23();
    static bool evolveDataToVersion24();
    static bool evolveDataToVersion25();
    static bool evolveDataToVersion26();

    // ---- Helpers of the data steps ----
    // Six orphan deletes, each on its own; no compaction.
    static void consistencyCleanup();
    // The first day of the cycle named by Settings.rolloverStart ("yyyy-MM"), or nullopt.
    static std::optional<std::string> getRolloverStartDate();
    // The first day of the budget cycle named by a month: day `cycleStartDay` of that month when it
    // is below 16, else of the month before.
    static std::string cycleStartOfMonth(int year, int month, int cycleStartDay);
    static bool isInAGroup();
    static bool amIPrimary();
};
