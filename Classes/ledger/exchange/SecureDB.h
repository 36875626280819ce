#pragma once
// The encrypted store of bank-download credentials, Documents/bv_secure.db: a second SQLite file,
// enciphered page by page under a key that is the person's master password, which is stored
// nowhere. One process-wide handle, separate from the ledger's; once an open succeeded it stays open
// for the rest of the process. The store is never part of a backup or of a sync group: every restore
// deletes it.
//
// The handle is used from the main thread and from the bank download's queue: every use holds the
// store's lock, and the handle is closed before it is opened again or the store is deleted.
#include <cstdint>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

class SecureDB {
public:
    static constexpr const char* kStoreFile = "bv_secure.db";
    static constexpr const char* kAttemptsFile = "options.plist";
    static constexpr const char* kDirectoryCacheFile = "fiList.json";

    // The handle with the store's lock held for as long as this lives; null while no store is open.
    class Access {
    public:
        explicit Access(std::recursive_mutex& mutex, sqlite3* handle) : lock_(mutex), handle_(handle) {}
        sqlite3* get() const noexcept { return handle_; }

    private:
        std::unique_lock<std::recursive_mutex> lock_;
        sqlite3* handle_;
    };

    static bool secureDbExists();
    // Opens the store with the master password, creating it when missing, and brings its schema up
    // to date. False when the file does not open or the password does not read it; the handle is
    // then closed again.
    static bool openDB(const std::string& password);
    static Access getDataBase();
    // Column 0 of the first row whose value is not NULL, as text; "" when there is none or the
    // statement fails (the message is not logged).
    static std::string getSingleValueFromSql(const std::string& sql, const std::string& errorMsg);
    // Runs the statement; a failure is logged with the message and the store's error text.
    static void runSql(const std::string& sql, const std::string& errorMsg);
    // Runs the statement with its "?" parameters bound in order (logins and passwords never enter
    // SQL text); false, logged with the message and the store's error text, when it failed or no
    // store is open.
    using Argument = std::variant<std::int64_t, std::string>;
    static bool runBoundSql(const std::string& sql, const std::vector<Argument>& arguments,
                            const std::string& errorMsg);
    static bool evolveSchema();
    static bool evolveSchemaToVersion1();
    // Closes the handle (when open), then removes Documents/bv_secure.db, then - only when that
    // worked - Documents/options.plist, then - only when that worked - Documents/fiList.json. True
    // when all three were removed; a missing store stops at the first step with false, leaving the
    // other two.
    static bool deleteSecureDb();
    // The two steps of a removal that may be cut off between them and run again: the store (closed
    // first; false when it was not there or stays), then the two option files, each whether or not
    // the store or the other file was there.
    static bool removeStore();
    static void removeOptionFiles();
    static void closeDataBase();
};
