/*
 * Keeps groups, their devices, proven addresses and operations in four SQLite tables, reached
 * through one connection and its prepared statements. A caller looks a group up by name and passes
 * the id it gets to the other calls. Appending takes the next number from the group's own counter,
 * and reading returns the operations after a given number, filtered by what the asking device's
 * row says it already has. Steps that must hold together run in one transaction, which counts only
 * once it is committed.
 */
#include "server/GroupStore.h"

#include <sqlcipher/sqlite3.h>

#include "Platform/foundation/Files.h"
#include "server/StoreQuery.h"
#include "server/StoreTransaction.h"
#include "wire/SyncLimits.h"

namespace relay {
namespace {

// This runs at every start and leaves existing tables as they are, so a column added here does not
// reach a store that already has the table. AUTOINCREMENT keeps the id of a deleted group from
// being given out again, so anything still remembered under that id cannot match a later group.
// The two UNIQUE pairs allow one row per device and one operation per uuid within a group.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS GroupInfo (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE,
    passwordSalt BLOB NOT NULL,
    passwordHash BLOB NOT NULL,
    passwordRounds INTEGER NOT NULL,
    email TEXT NOT NULL,
    lastSeq INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS Device (
    groupId INTEGER NOT NULL REFERENCES GroupInfo(id),
    deviceId TEXT NOT NULL,
    deviceName TEXT NOT NULL,
    isActive INTEGER NOT NULL,
    isPrimary INTEGER NOT NULL,
    appVersion TEXT NOT NULL DEFAULT '',
    ackSeq INTEGER NOT NULL DEFAULT 0,
    stateFrom TEXT NOT NULL DEFAULT '',
    stateSeq INTEGER NOT NULL DEFAULT 0,
    UNIQUE (groupId, deviceId)
);
CREATE TABLE IF NOT EXISTS Operation (
    groupId INTEGER NOT NULL REFERENCES GroupInfo(id),
    seq INTEGER NOT NULL,
    deviceId TEXT NOT NULL,
    uuid TEXT NOT NULL,
    updateType TEXT NOT NULL,
    payload TEXT NOT NULL,
    receivedAt REAL NOT NULL,
    PRIMARY KEY (groupId, seq),
    UNIQUE (groupId, uuid)
);
CREATE TABLE IF NOT EXISTS ProvenAddress (
    groupId INTEGER NOT NULL REFERENCES GroupInfo(id),
    addressKey BLOB NOT NULL,
    provenAt REAL NOT NULL,
    PRIMARY KEY (groupId, addressKey)
);
)sql";

// deviceFrom() reads these columns by position, so a change of order or a new column must be made
// in both places.
constexpr const char* kDeviceColumns =
    "deviceId, deviceName, isActive, isPrimary, appVersion, ackSeq, stateFrom, stateSeq";

DeviceRecord deviceFrom(const StoreQuery& q) {
    DeviceRecord d;
    d.deviceId = q.text(0);
    d.deviceName = q.text(1);
    d.active = q.int64(2) != 0;
    d.primary = q.int64(3) != 0;
    d.appVersion = q.text(4);
    d.ackSeq = q.int64(5);
    d.stateFrom = q.text(6);
    d.stateSeq = q.int64(7);
    return d;
}

}  // namespace

// sqlite3_close_v2 puts off the real closing while a statement is still open, where sqlite3_close
// would refuse.
void GroupStore::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

GroupStore::GroupStore(const std::string& dataDir) {
    const std::string path = fnd::Files::join(dataDir, kFileName);
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Owned before the result is checked: SQLite usually hands out a handle even when opening
    // fails, and it must still be closed. The error text below is read from it too, and only a
    // lack of memory leaves it null.
    db_.reset(handle);
    if (rc != SQLITE_OK) {
        throw StoreError("cannot open " + path + ": " + (handle ? sqlite3_errmsg(handle) : "out of memory"));
    }
    statements_ = std::make_unique<StoreStatements>(handle);
    sqlite3_busy_timeout(db_.get(), 5000);
    // Write-ahead logging with NORMAL synchronisation: a killed process loses no committed write;
    // only a power failure may lose the last moments.
    StoreQuery(*statements_, "PRAGMA journal_mode = WAL;").run();
    StoreQuery(*statements_, "PRAGMA synchronous = NORMAL;").run();
    // SQLite keeps this setting per connection, so it has to be made at each opening. The
    // REFERENCES clauses of the schema are enforced only with it on.
    StoreQuery(*statements_, "PRAGMA foreign_keys = ON;").run();
    createSchema();
    checkpointer_ = std::make_unique<StoreCheckpointer>(path);
    checkpointer_->serve(db_.get());
}

GroupStore::~GroupStore() {
    // Members are destroyed in reverse order, so the checkpointer goes before the connection. With
    // the hook cleared first, the connection can no longer call into it.
    if (checkpointer_) sqlite3_wal_hook(db_.get(), nullptr, nullptr);
}

void GroupStore::createSchema() {
    char* error = nullptr;
    if (sqlite3_exec(db_.get(), kSchema, nullptr, nullptr, &error) != SQLITE_OK) {
        // The text is copied before the next line frees SQLite's own buffer.
        const std::string text = error ? error : "unknown error";
        sqlite3_free(error);
        throw StoreError("cannot create the store's tables: " + text);
    }
}

// Names are compared byte by byte, so "Home" and "home" are two groups. The record is a snapshot:
// its lastSeq does not follow later appends.
std::optional<GroupRecord> GroupStore::group(std::string_view name) {
    StoreQuery q(*statements_,
                 "SELECT id, name, email, passwordSalt, passwordHash, passwordRounds, lastSeq FROM GroupInfo "
                 "WHERE name = ?1;");
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
    GroupRecord g;
    g.id = q.int64(0);
    g.name = q.text(1);
    g.email = q.text(2);
    g.password.salt = q.blob(3);
    g.password.hash = q.blob(4);
    g.password.rounds = static_cast<int>(q.int64(5));
    g.lastSeq = q.int64(6);
    return g;
}

// The name is looked up inside the transaction, so the check and the inserts belong together;
// returning false leaves without a commit. The id and lastSeq of the given record are ignored:
// SQLite assigns the id and the counter starts at 0.
bool GroupStore::createGroup(const GroupRecord& group, const DeviceRecord& primary) {
    StoreTransaction transaction(*statements_);
    if (this->group(group.name)) return false;
    StoreQuery insert(*statements_,
                      "INSERT INTO GroupInfo (name, passwordSalt, passwordHash, passwordRounds, email) "
                      "VALUES (?1, ?2, ?3, ?4, ?5);");
    insert.bind(1, group.name)
        .bindBlob(2, group.password.salt)
        .bindBlob(3, group.password.hash)
        .bind(4, std::int64_t{group.password.rounds})
        .bind(5, group.email)
        .run();
    // Read before the device is inserted, since that insert would replace the value with the
    // device's own rowid.
    const std::int64_t groupId = sqlite3_last_insert_rowid(db_.get());
    StoreQuery device(*statements_,
                      "INSERT INTO Device (groupId, deviceId, deviceName, isActive, isPrimary, appVersion) "
                      "VALUES (?1, ?2, ?3, 1, 1, ?4);");
    device.bind(1, groupId).bind(2, primary.deviceId).bind(3, primary.deviceName).bind(4, primary.appVersion).run();
    transaction.commit();
    return true;
}

void GroupStore::deleteGroup(std::int64_t groupId) {
    StoreTransaction transaction(*statements_);
    // The rows that refer to the group go first and the group last, because enforced foreign keys
    // would refuse to delete a group still referred to.
    for (const char* sql : {"DELETE FROM Operation WHERE groupId = ?1;", "DELETE FROM Device WHERE groupId = ?1;",
                            "DELETE FROM ProvenAddress WHERE groupId = ?1;", "DELETE FROM GroupInfo WHERE id = ?1;"}) {
        StoreQuery(*statements_, sql).bind(1, groupId).run();
    }
    transaction.commit();
}

bool GroupStore::provenAddress(std::int64_t groupId, std::string_view addressKey) {
    StoreQuery q(*statements_, "SELECT 1 FROM ProvenAddress WHERE groupId = ?1 AND addressKey = ?2;");
    // Bound as a blob, as noteProvenAddress() stores it: in SQLite a blob never equals a text,
    // even with the same bytes.
    q.bind(1, groupId).bindBlob(2, addressKey);
    return q.step();
}

void GroupStore::noteProvenAddress(std::int64_t groupId, std::string_view addressKey, double at) {
    StoreTransaction transaction(*statements_);
    StoreQuery(*statements_,
               "INSERT OR REPLACE INTO ProvenAddress (groupId, addressKey, provenAt) VALUES (?1, ?2, ?3);")
        .bind(1, groupId)
        .bindBlob(2, addressKey)
        .bindReal(3, at)
        .run();
    // An address proven again had its row replaced with the new time above, so it counts as recent
    // here. With 32 addresses kept, a 33rd new one pushes out the one with the oldest time.
    StoreQuery(*statements_,
               "DELETE FROM ProvenAddress WHERE groupId = ?1 AND addressKey NOT IN (SELECT addressKey FROM "
               "ProvenAddress WHERE groupId = ?1 ORDER BY provenAt DESC LIMIT ?2);")
        .bind(1, groupId)
        .bind(2, static_cast<std::int64_t>(kProvenAddresses))
        .run();
    transaction.commit();
}

// Removed devices are found as well, so a caller that needs a member must look at `active`.
std::optional<DeviceRecord> GroupStore::device(std::int64_t groupId, std::string_view deviceId) {
    StoreQuery q(*statements_,
                 std::string("SELECT ") + kDeviceColumns + " FROM Device WHERE groupId = ?1 AND deviceId = ?2;");
    q.bind(1, groupId).bind(2, deviceId);
    if (!q.step()) return std::nullopt;
    return deviceFrom(q);
}

std::vector<DeviceRecord> GroupStore::devices(std::int64_t groupId) {
    StoreQuery q(*statements_,
                 std::string("SELECT ") + kDeviceColumns + " FROM Device WHERE groupId = ?1 ORDER BY rowid;");
    q.bind(1, groupId);
    std::vector<DeviceRecord> result;
    while (q.step()) result.push_back(deviceFrom(q));
    return result;
}

// A known device keeps its row and therefore its place in devices(), its ackSeq and its isPrimary.
// Only a device without a row is inserted, as a secondary one.
void GroupStore::joinDevice(std::int64_t groupId, std::string_view deviceId, std::string_view deviceName,
                            std::string_view appVersion) {
    StoreTransaction transaction(*statements_);
    StoreQuery(*statements_,
               "UPDATE Device SET deviceName = ?3, isActive = 1, appVersion = ?4, stateFrom = '', stateSeq = 0 "
               "WHERE groupId = ?1 AND deviceId = ?2;")
        .bind(1, groupId)
        .bind(2, deviceId)
        .bind(3, deviceName)
        .bind(4, appVersion)
        .run();
    // SQLite counts the rows an UPDATE matched, even if their values stayed the same, so 0 means
    // that the group has no such device. It must be read before another write changes the count.
    if (sqlite3_changes(db_.get()) == 0) {
        StoreQuery(*statements_,
                   "INSERT INTO Device (groupId, deviceId, deviceName, isActive, isPrimary, appVersion) "
                   "VALUES (?1, ?2, ?3, 1, 0, ?4);")
            .bind(1, groupId)
            .bind(2, deviceId)
            .bind(3, deviceName)
            .bind(4, appVersion)
            .run();
    }
    transaction.commit();
}

void GroupStore::setAppVersion(std::int64_t groupId, std::string_view deviceId, std::string_view appVersion) {
    StoreQuery(*statements_, "UPDATE Device SET appVersion = ?3 WHERE groupId = ?1 AND deviceId = ?2;")
        .bind(1, groupId)
        .bind(2, deviceId)
        .bind(3, appVersion)
        .run();
}

// The number is stored as given, even when it is below the earlier one. A device the group does
// not know changes nothing and raises no error.
void GroupStore::acknowledge(std::int64_t groupId, std::string_view deviceId, std::int64_t seq) {
    StoreQuery(*statements_, "UPDATE Device SET ackSeq = ?3 WHERE groupId = ?1 AND deviceId = ?2;")
        .bind(1, groupId)
        .bind(2, deviceId)
        .bind(3, seq)
        .run();
}

void GroupStore::makePrimary(std::int64_t groupId, std::string_view deviceId) {
    StoreTransaction transaction(*statements_);
    // The former primary is cleared first; in the other order this statement would also match the
    // new primary and deactivate it. A device that already is the primary is cleared here and set
    // again below. The caller must name a device of the group, or the group is left without a
    // primary.
    StoreQuery(*statements_, "UPDATE Device SET isActive = 0, isPrimary = 0 WHERE groupId = ?1 AND isPrimary = 1;")
        .bind(1, groupId)
        .run();
    StoreQuery(*statements_, "UPDATE Device SET isActive = 1, isPrimary = 1 WHERE groupId = ?1 AND deviceId = ?2;")
        .bind(1, groupId)
        .bind(2, deviceId)
        .run();
    transaction.commit();
}

// The row stays, so the device is still listed as inactive and joinDevice() can bring it back.
void GroupStore::deactivate(std::int64_t groupId, std::string_view deviceId) {
    StoreQuery(*statements_, "UPDATE Device SET isActive = 0, isPrimary = 0 WHERE groupId = ?1 AND deviceId = ?2;")
        .bind(1, groupId)
        .bind(2, deviceId)
        .run();
}

// From then on operationsFor() leaves out the operations of `from` numbered up to `seq`.
// joinDevice() resets both.
void GroupStore::setStateFilter(std::int64_t groupId, std::string_view deviceId, std::string_view from,
                                std::int64_t seq) {
    StoreQuery(*statements_, "UPDATE Device SET stateFrom = ?3, stateSeq = ?4 WHERE groupId = ?1 AND deviceId = ?2;")
        .bind(1, groupId)
        .bind(2, deviceId)
        .bind(3, from)
        .bind(4, seq)
        .run();
}

GroupStore::Appended GroupStore::appendOperation(std::int64_t groupId, const OperationRecord& operation,
                                                 std::string_view uuid, std::string_view updateType,
                                                 double receivedAt) {
    // The service calls this inside a savepoint of its own request, which undoes a half-done
    // append; a caller outside a transaction gets one.
    std::optional<StoreTransaction> own;
    // A nonzero autocommit state means that no transaction is open. Within a caller's transaction
    // `own` stays empty, and the caller decides whether the append is kept.
    if (sqlite3_get_autocommit(db_.get()) != 0) own.emplace(*statements_);
    std::int64_t seq = 0;
    {
        // One row answers both questions: the group's counter, and the number already held by this
        // uuid, or null. With lastSeq 7, a new uuid gets 8; the same uuid sent again gets 8 with
        // `stored` false, and the counter stays at 8. The block ends the query before the writes
        // begin.
        StoreQuery current(*statements_,
                           "SELECT lastSeq, (SELECT seq FROM Operation WHERE groupId = ?1 AND uuid = ?2) "
                           "FROM GroupInfo WHERE id = ?1;");
        current.bind(1, groupId).bind(2, uuid);
        if (!current.step()) throw StoreError("no group " + std::to_string(groupId) + " to append to");
        if (!current.isNull(1)) return {current.int64(1), false};
        seq = current.int64(0) + 1;
    }
    // The counter and the operation are written in the same transaction, so a number is not used
    // up without its operation. The seq inside the given record is ignored.
    StoreQuery(*statements_, "UPDATE GroupInfo SET lastSeq = ?2 WHERE id = ?1;").bind(1, groupId).bind(2, seq).run();
    StoreQuery insert(*statements_,
                      "INSERT INTO Operation (groupId, seq, deviceId, uuid, updateType, payload, receivedAt) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7);");
    insert.bind(1, groupId)
        .bind(2, seq)
        .bind(3, operation.deviceId)
        .bind(4, uuid)
        .bind(5, updateType)
        .bind(6, operation.payload)
        .bindReal(7, receivedAt)
        .run();
    if (own) own->commit();
    return {seq, true};
}

std::vector<ListedOperation> GroupStore::operationsFor(std::int64_t groupId, const DeviceRecord& device,
                                                       std::int64_t afterSeq, std::int64_t limit,
                                                       std::size_t payloadBytes, bool ownToo) {
    // For a device B with stateFrom A and stateSeq 5, asking after 3: A's 4 and 5 are left out and
    // A's 6 is sent, B's own are left out, and C's 4 is sent, as the initial data covers only its
    // sender's operations. A stateSeq of 0 hides nothing, since numbers start at 1. With ?7 set,
    // only the group and afterSeq count.
    StoreQuery q(*statements_,
                 "SELECT seq, deviceId, payload, uuid FROM Operation "
                 "WHERE groupId = ?1 AND seq > ?2 AND (?7 OR (deviceId <> ?3 AND NOT (deviceId = ?4 AND seq <= ?5))) "
                 "ORDER BY seq LIMIT ?6;");
    q.bind(1, groupId).bind(2, afterSeq).bind(3, device.deviceId).bind(4, device.stateFrom).bind(5, device.stateSeq);
    q.bind(6, limit).bind(7, std::int64_t{ownToo ? 1 : 0});
    std::vector<ListedOperation> result;
    std::size_t bytes = 0;
    while (q.step()) {
        const std::string_view payload = q.textView(2);
        // The size is added before the test, so the operation that would pass the limit is left
        // for a later request. With a limit of 100 and sizes 60, 30 and 20, the first two go out
        // (90) and the third (110) waits.
        bytes += wire::SyncLimits::jsonTextBytes(payload);
        // The first operation goes out whatever its size, so that a large one never stops the log.
        if (!result.empty() && bytes > payloadBytes) break;
        // The payload is copied here because SQLite may reuse the viewed memory at the next step.
        result.push_back({{q.int64(0), q.text(1), std::string(payload)}, q.text(3)});
    }
    return result;
}

// Answers 0 both for an unknown group and for one without operations. The number covers all
// devices' operations, so it can be higher than the last one operationsFor() lists for a device.
std::int64_t GroupStore::lastSeq(std::int64_t groupId) {
    StoreQuery q(*statements_, "SELECT lastSeq FROM GroupInfo WHERE id = ?1;");
    q.bind(1, groupId);
    return q.step() ? q.int64(0) : 0;
}

}  // namespace relay
