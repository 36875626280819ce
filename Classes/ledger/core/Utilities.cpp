// Utilities: the SQL access API over the one connection, the Documents folders and the routine
// after each open. Dates, option lists, exchange rates and the Wi-Fi controls have their own files.
#include "Classes/ledger/core/Utilities.h"

#include <sqlcipher/sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "Classes/ledger/core/DeviceIdentity.h"
#include "Classes/ledger/core/LedgerEvents.h"
#include "Classes/ledger/core/db.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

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
    if (sqlite3* h = connection().handle.load(); h && h == db::heldDataBase()) return h;
    if (connection().opening.load()) return db::getDateBase();
    Utilities::initializeDb();
    return connection().handle.load();
}

std::string folder(std::string Connection::*member) {
    openConnection();
    std::lock_guard lock(connection().folderMutex);
    return connection().*member;
}

}  // namespace

sqlite3* Utilities::theDateBase() { return openConnection(); }

bool Utilities::initializeDb() {
    connection().opening = true;
    // A file that is no ledger is neither upgraded nor marked with a version: it stays as it is.
    if (db::checkLedger()) {
        if (!db::softwareAndDBVersionMatches()) db::setupDatabase();
        connection().handle = db::getDateBase();
        if (connection().handle.load()) {
            db::addLocalSchema();
            if (!db::checkOpenedSchema()) connection().handle = nullptr;
        }
    }
    // The device check queries the database: when the open failed, those queries must not start
    // another lazy open from inside this one.
    LedgerEvents::tell(LedgerEvents::Event::LedgerOpened);
    connection().opening = false;
    {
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

std::string Utilities::getSingleValueFromSql(const std::string& sql, const std::string&) {
    return db::singleValue(openConnection(), sql);
}

std::vector<std::string> Utilities::getMultiValuesFromSql(const std::string& sql, const std::string&) {
    return db::columnValues(openConnection(), sql);
}

bool Utilities::runSql(const std::string& sql, const std::string& error) {
    return db::execute(openConnection(), sql, error);
}

bool Utilities::runSecretSql(const std::string& sql, const std::vector<std::string>& secrets,
                             const std::string& error) {
    fnd::SqlStatement statement(openConnection(), sql);
    for (std::size_t i = 0; i < secrets.size(); ++i) statement.bind(static_cast<int>(i) + 1, secrets[i]);
    if (statement.execute()) return true;
    fnd::logf("%@: %@ [%@].\n", error, sql, statement.errorText());
    return false;
}

void Utilities::detachDataBase() {
    // The write operations' kept statements belong to this connection.
    LedgerEvents::tell(LedgerEvents::Event::ConnectionClosing);
    db::closeDataBase();
    connection().handle = nullptr;
}

void Utilities::closeDataBase() {
    detachDataBase();
    // The home currency's formats and the cached budget and balance figures are read afresh.
    LedgerEvents::tell(LedgerEvents::Event::LedgerClosed);
}

std::string Utilities::theReceiptsDir() { return folder(&Connection::receiptsDir); }
std::string Utilities::theIconsDir() { return folder(&Connection::iconsDir); }
std::string Utilities::theImportDir() { return folder(&Connection::importDir); }

void Utilities::cleanUpImportDir() {
    const std::string dir = theImportDir();
    for (const auto& name : fnd::Files::list(dir))
        if (!fnd::Files::remove(fnd::Files::join(dir, name))) break;
}

void Utilities::doRoutineOneTimeWork(fnd::Timer*) {
    if (getSingleValueFromSql("SELECT inAGroup FROM SyncInfo;", "Couldn't get inAGroup Info") != "Y") {
        const std::string deviceId = DeviceIdentity::getDeviceID();
        const std::string key = getSingleValueFromSql(
            fnd::sql("SELECT key FROM DeviceInfo WHERE deviceId = %@;", deviceId), "Couldn't find key in DeviceInfo");
        if (std::atoi(key.c_str()) == 0 &&
            getSingleValueFromSql("SELECT count(*) FROM DeviceInfo;", "Couldn't count DeviceInfo") == "1")
            runSql(fnd::sql("UPDATE DeviceInfo SET deviceId = %@;", deviceId),
                   "Couldn't update deviceId in DeviceInfo");
    }
    LedgerEvents::tell(LedgerEvents::Event::RoutineDue);  // the bill reminders are rebuilt
}
