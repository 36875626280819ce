#include "Classes/ledger/sync/RemovedRecords.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>

#include "Classes/ledger/core/AccountTrans.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/ChangeSubjects.h"
#include "Classes/ledger/sync/RecordLinks.h"
#include "Classes/ledger/sync/StaleData.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/ledger/sync/WriteStatement.h"
#include "Classes/ledger/sync/WriteTransaction.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

const char* const kKeepMessage = "Couldn't keep a copy of the removed record";
const char* const kRestoreMessage = "Couldn't bring a removed record back";

// Rows of another table that are part of a record: they go and come back with it, their columns
// `linked` naming the record's key.
struct Part {
    ReplicatedTable owner;
    const char* table;
    const char* column;
    std::string condition;  // further SQL of the program's own, "" for none
    std::vector<const char*> linked;
};

const std::vector<Part>& parts() {
    static const std::vector<Part> all = {
        // An account's opening balance: its SetBalance movement, whose entry is the account.
        {ReplicatedTable::Account,
         "AccountTrans",
         "accountKey",
         fnd::sql(" AND t.transType = %d", TransType::SetBalance),
         {"accountKey", "transKey"}},
        {ReplicatedTable::SubCategory, "Budget", "subCatKey", "", {"subCatKey"}},
        {ReplicatedTable::SubCategory, "BudgetSettings", "subCatKey", "", {"subCatKey"}},
        {ReplicatedTable::SubCategory, "BudgetHistory", "subCatKey", "", {"subCatKey"}},
        {ReplicatedTable::SubCategory, "BudgetFuture", "subCatKey", "", {"subCatKey"}},
    };
    return all;
}

bool plainName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(),
                                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// The table's columns as the ledger has them now.
std::vector<std::string> columnsOf(const std::string& table) {
    std::vector<std::string> columns;
    fnd::SqlStatement read(Utilities::theDateBase(), "PRAGMA table_info(" + table + ");");
    while (read.step())
        if (std::string name = read.columnText(1); plainName(name)) columns.push_back(std::move(name));
    return columns;
}

// The columns of the row `read` stands on, from `first` on, as a JSON object by their names.
std::string rowAsJson(fnd::SqlStatement& read, int first) {
    fnd::ValueDict row;
    for (int c = first; c < read.columnCount(); ++c) {
        const char* name = sqlite3_column_name(read.get(), c);
        if (!name) continue;
        switch (sqlite3_column_type(read.get(), c)) {
            case SQLITE_INTEGER:
                row[name] = fnd::Value(static_cast<long long>(read.columnInt64(c)));
                break;
            case SQLITE_FLOAT:
                row[name] = fnd::Value(read.columnDouble(c));
                break;
            case SQLITE_NULL:
                row[name] = fnd::Value();
                break;
            default:
                row[name] = fnd::Value(read.columnText(c));
        }
    }
    return fnd::Value(std::move(row)).toJson();
}

// Keeps every row `select` reads with `key` bound: its first column the name it is kept under, the
// others the row of `table`. `replace`: an earlier copy under that name goes first.
void keepRows(WriteTransaction& tx, const std::string& table, const std::string& select, int key, bool replace) {
    std::vector<std::pair<std::string, std::string>> copies;
    {
        fnd::SqlStatement read(Utilities::theDateBase(), select);
        read.bind(1, key);
        while (read.step()) copies.emplace_back(read.columnText(0), rowAsJson(read, 1));
        if (read.failed()) fnd::logf("%@: %@ [%@]", kKeepMessage, select, read.errorText());
    }
    for (const auto& [origin, row] : copies) {
        if (replace) tx.execWith("DELETE FROM RemovedRecord WHERE origin = ?;", kKeepMessage, origin);
        tx.execWith("INSERT INTO RemovedRecord (origin, tbl, row) VALUES (?, ?, ?);", kKeepMessage, origin, table, row);
    }
}

// The name of a row of `table` read as "t" joined to its device "d", as ChangeSubjects names it.
std::string originOfRow(const std::string& table) {
    return fnd::sql("%@ || d.deviceId || ':' || t.deviceKey", table + ":");
}

std::string fromRowsWithOrigin(const std::string& table) {
    return " FROM " + table +
           " t JOIN DeviceInfo d ON d.key = t.deviceIdKey WHERE d.deviceId IS NOT NULL AND d.deviceId NOT IN ('', "
           "'0')";
}

// Puts back one kept row of `table`: the columns of `toKey` take `key`, the others their kept
// values; a row kept without its key ("key" in neither) takes a new one. False when it failed.
bool putBack(const std::string& table, const fnd::Value& row, int key, const std::vector<std::string>& toKey,
             bool ownKey) {
    std::vector<std::string> columns;
    for (const std::string& column : columnsOf(table)) {
        const bool linked = std::find(toKey.begin(), toKey.end(), column) != toKey.end();
        if (column == "key" && !ownKey && !linked) continue;
        if (linked || row.dict()->count(column) != 0) columns.push_back(column);
    }
    std::string names, places;
    for (const std::string& column : columns) {
        names += (names.empty() ? "\"" : ", \"") + column + "\"";
        places += places.empty() ? "?" : ", ?";
    }
    const std::string sql = "INSERT INTO " + table + " (" + names + ") VALUES (" + places + ");";
    fnd::SqlStatement insert(Utilities::theDateBase(), sql);
    int index = 0;
    for (const std::string& column : columns) {
        ++index;
        const fnd::Value& value = row[column];
        if (std::find(toKey.begin(), toKey.end(), column) != toKey.end())
            insert.bind(index, key);
        else if (value.isInt())
            insert.bind(index, static_cast<long long>(value.asInt()));
        else if (value.isReal())
            insert.bind(index, value.asReal());
        else if (const std::string* text = value.string())
            insert.bind(index, std::string_view(*text));
        else
            insert.bindNull(index);
    }
    if (insert.execute()) return true;
    fnd::logf("%@: %@ [%@]", kRestoreMessage, sql, insert.errorText());
    return false;
}

// The record's name split into its table, device and key; false when it is not a name of one.
bool splitName(const std::string& record, ReplicatedTable& table, std::string& deviceId, int& deviceKey) {
    const auto first = record.find(':');
    const auto last = record.rfind(':');
    if (first == std::string::npos || last == first) return false;
    if (!RemovedRecords::tableOf(record, table)) return false;
    deviceId = record.substr(first + 1, last - first - 1);
    try {
        deviceKey = std::stoi(record.substr(last + 1));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// The local key of the named record, 0 when this device does not hold it.
int heldKey(const std::string& record) {
    ReplicatedTable table;
    std::string deviceId;
    int deviceKey = 0;
    if (!splitName(record, table, deviceId, deviceKey)) return 0;
    // Asked for every record a received change names: the look-up's text is made once a table.
    static const auto lookUps = [] {
        std::array<std::string, static_cast<std::size_t>(ReplicatedTable::BudgetSettings) + 1> made;
        for (std::size_t t = 0; t < made.size(); ++t)
            made[t] = fnd::sql("SELECT key FROM %@ WHERE deviceIdKey = ? and deviceKey = ? LIMIT 1;",
                               fnd::SqlFragment(replicatedTableName(static_cast<ReplicatedTable>(t))));
        return made;
    }();
    WriteStatement lookUp(lookUps[static_cast<std::size_t>(table)], WriteRules::deviceInfoKey(deviceId), deviceKey);
    return lookUp.step() ? lookUp->columnInt(0) : 0;
}

// The tables whose records a change may use and whose delete a use outlives.
bool usedByOthers(ReplicatedTable table) {
    return table == ReplicatedTable::Category || table == ReplicatedTable::SubCategory ||
           table == ReplicatedTable::Account || table == ReplicatedTable::Payee;
}

bool& missingInEntry() {
    static bool missing = false;
    return missing;
}

}  // namespace

void RemovedRecords::noteMissing() { missingInEntry() = true; }

bool RemovedRecords::takeMissing() { return std::exchange(missingInEntry(), false); }

bool RemovedRecords::tableOf(const std::string& record, ReplicatedTable& table) {
    const std::string head = record.substr(0, record.find(':'));
    for (int t = 0; t <= static_cast<int>(ReplicatedTable::BudgetSettings); ++t)
        if (head == replicatedTableName(static_cast<ReplicatedTable>(t))) {
            table = static_cast<ReplicatedTable>(t);
            return true;
        }
    return false;
}

void RemovedRecords::keep(WriteTransaction& tx, ReplicatedTable table, int key) {
    if (!WriteRules::inAGroup()) return;  // outside a group no other device can use it
    const std::string name = replicatedTableName(table);
    const std::string origin =
        tx.queryTextWith("SELECT " + originOfRow(name) + fromRowsWithOrigin(name) + " AND t.key = ?;", kKeepMessage,
                         key)
            .value_or("");
    if (origin.empty()) return;
    tx.execWith("DELETE FROM RemovedRecord WHERE origin = ?;", kKeepMessage, origin);
    keepRows(tx, name, fnd::sql("SELECT %@, t.* FROM %@ t WHERE t.key = ?;", origin, fnd::SqlFragment(name)), key,
             false);
    for (const Part& part : parts())
        if (part.owner == table)
            keepRows(tx, part.table,
                     fnd::sql("SELECT %@, t.* FROM %@ t WHERE t.%@ = ?", origin, fnd::SqlFragment(part.table),
                              fnd::SqlFragment(part.column)) +
                         part.condition + ";",
                     key, false);
}

void RemovedRecords::keepGoingWith(WriteTransaction& tx, ReplicatedTable table, const char* column, int key,
                                   const std::string& condition) {
    if (!WriteRules::inAGroup()) return;
    const std::string name = replicatedTableName(table);
    keepRows(tx, name,
             "SELECT " + originOfRow(name) + ", t.*" + fromRowsWithOrigin(name) + " AND t." + column + " = ?" +
                 condition + ";",
             key, true);
}

void RemovedRecords::keepWhatGoesWith(WriteTransaction& tx, ReplicatedTable owner, int key) {
    struct GoesWith {
        ReplicatedTable owner;
        ReplicatedTable table;
        const char* column;
        const char* condition;
    };
    using T = ReplicatedTable;
    static const GoesWith kGoesWith[] = {
        {T::Account, T::Transfer, "fromAccount", ""},
        {T::Account, T::Transfer, "toAccount", ""},
        {T::Account, T::RecurringTransfer, "fromAccount", ""},
        {T::Account, T::RecurringTransfer, "toAccount", ""},
        {T::Account, T::Bill, "payeeKey", " AND t.billType = 1"},
        {T::Account, T::RecurringBill, "payeeOrAccountKey", " AND t.billType = 1"},
        {T::Payee, T::Bill, "payeeKey", " AND t.billType = 0"},
        {T::Payee, T::RecurringBill, "payeeOrAccountKey", " AND t.billType = 0"},
    };
    for (const GoesWith& with : kGoesWith)
        if (with.owner == owner) keepGoingWith(tx, with.table, with.column, key, with.condition);
}

bool RemovedRecords::has(const std::string& record) {
    return WriteStatement("SELECT 1 FROM RemovedRecord WHERE origin = ? LIMIT 1;", record).step();
}

int RemovedRecords::restore(const std::string& record, const ReceivedOperation* changedBy) {
    return restoreIn(record, true, changedBy);
}

// The name of the kept record of `table` whose row held `key`; "" when none is kept.
std::string RemovedRecords::keptWithKey(ReplicatedTable table, int key) {
    const std::string name = replicatedTableName(table);
    WriteStatement find(
        "SELECT origin, row FROM RemovedRecord WHERE tbl = ?1 AND origin LIKE ?1 || ':%' ORDER BY rowid;", name);
    while (find.step()) {
        const fnd::Value row = fnd::Value::fromJson(find->columnText(1)).value_or(fnd::Value());
        if (row.isDict() && row["key"].isInt() && row["key"].asInt() == key) return find->columnText(0);
    }
    return "";
}

namespace {

// Whether the change that brings a row back sets the link `named` itself, to a record other than the
// one kept: a transfer moved off the deleted account it went with. What it names instead comes back,
// if need be, as a use of its own. A schedule's move sets only how far it has come.
bool setsElsewhere(const ReceivedOperation& change, const RecordLinks::Missing& named, const std::string& kept) {
    if (!change[ChangeSubjects::kPassedDateField].isNull()) return false;
    const std::string field = named.column;
    const fnd::Value& device = change[field + "DeviceId"];
    if (!device.isString()) return false;
    const std::string setTo = std::string(replicatedTableName(named.target)) + ":" + device.asString() + ":" +
                              std::to_string(change[field + "DeviceKey"].asInt());
    return setTo != kept;
}

}  // namespace

bool RemovedRecords::bringBackNamed(WriteTransaction& tx, ReplicatedTable table, int key,
                                    const ReceivedOperation* changedBy) {
    for (const RecordLinks::Missing& named : RecordLinks::missing(tx, table, key)) {
        const std::string kept = named.mayUnlink ? std::string() : keptWithKey(named.target, named.key);
        if (changedBy && setsElsewhere(*changedBy, named, kept)) continue;
        const int now = kept.empty() ? 0 : restoreIn(kept, false);
        if (now == 0 && !named.mayUnlink) {
            fnd::logf("Not bringing back a row of %@ that names a record no longer kept", replicatedTableName(table));
            return false;
        }
        if (now != named.key) RecordLinks::relink(tx, table, key, named, now);
    }
    return !tx.failed();
}

int RemovedRecords::restoreIn(const std::string& record, bool needTrans, const ReceivedOperation* changedBy) {
    ReplicatedTable table;
    if (!tableOf(record, table)) return 0;
    const std::string name = replicatedTableName(table);
    struct Copy {
        std::string table;
        fnd::Value row;
    };
    std::vector<Copy> copies;
    std::optional<Copy> own;
    WriteStatement read("SELECT tbl, row FROM RemovedRecord WHERE origin = ? ORDER BY rowid;", record);
    while (read.step()) {
        Copy copy{read->columnText(0), fnd::Value::fromJson(read->columnText(1)).value_or(fnd::Value())};
        if (!copy.row.isDict()) continue;
        if (copy.table == name && !own)
            own = std::move(copy);
        else
            copies.push_back(std::move(copy));
    }
    if (!own) return 0;

    WriteTransaction tx(needTrans);
    const int oldKey = static_cast<int>(own->row["key"].asInt());
    const bool free =
        oldKey > 0 && tx.queryIntWith("SELECT count(*) FROM " + name + " WHERE key = ?;", kRestoreMessage, oldKey) == 0;
    const int key = free ? oldKey : tx.newKey(name);
    if (key == 0 || tx.failed() || !putBack(name, own->row, key, {"key"}, true)) return 0;
    // It comes back as the order left it, with what it names: no row names a record that is gone.
    if (!bringBackNamed(tx, table, key, changedBy)) return 0;
    for (const Copy& copy : copies) {
        const auto part = std::find_if(parts().begin(), parts().end(),
                                       [&](const Part& p) { return p.owner == table && copy.table == p.table; });
        if (part == parts().end()) continue;
        if (!putBack(copy.table, copy.row, key, {part->linked.begin(), part->linked.end()}, false)) return 0;
    }
    tx.execWith("DELETE FROM RemovedRecord WHERE origin = ?;", kRestoreMessage, record);
    if (!tx.commit()) return 0;
    fnd::logf("Brought back %@ as it was: a change of the family uses it", record);
    StaleData stale;
    stale.allAccounts = table == ReplicatedTable::Account || table == ReplicatedTable::Transfer;
    stale.allBudgets = table == ReplicatedTable::SubCategory;
    stale.billReminders = table == ReplicatedTable::Bill || table == ReplicatedTable::RecurringBill;
    if (table == ReplicatedTable::SubCategory) stale.subCategories = {key};
    WriteRules::clearStale(stale);
    return key;
}

void RemovedRecords::forget(const std::string& record) {
    WriteStatement forget("DELETE FROM RemovedRecord WHERE origin = ?;", record);
    if (!forget.run()) fnd::logf("Couldn't forget a removed record: %@", forget.errorText());
}

void RemovedRecords::forgetAll() {
    Utilities::runSql("DELETE FROM RemovedRecord;", "Couldn't forget the removed records");
}

RemovedRecords::Prepared RemovedRecords::prepare(const ReceivedOperation& operation) {
    Prepared prepared;
    // Only a delete or a change names a record of its own that this device may have removed: an
    // addition (most of what arrives) is not read twice for it.
    const std::string* operationName = operation["Operation"].string();
    const bool additionAlone = operationName && !operationName->starts_with("Delete") &&
                               !operationName->starts_with("Update") && !operationName->starts_with("Reconcile");
    const ChangeSubjects::Of subjects = additionAlone ? ChangeSubjects::Of{} : ChangeSubjects::of(operation);
    // A delete of a record already removed leaves its copy as the order left it.
    if (subjects.kind == ChangeSubjects::Kind::Removal) return prepared;
    if (subjects.kind == ChangeSubjects::Kind::Change && !subjects.origins.empty()) {
        const std::string& own = subjects.origins.front();
        ReplicatedTable table;
        if (heldKey(own) == 0) {
            // A change of a record that is gone changes nothing (a delete of the record itself
            // holds), unless the record went with another one (a transfer with its account): then
            // it comes back with the change.
            if (!tableOf(own, table) || usedByOthers(table) || !has(own) || restore(own, &operation) == 0)
                return prepared;
        }
    }
    std::vector<std::string> toRestore;
    for (const std::string& record : ChangeSubjects::references(operation)) {
        ReplicatedTable table;
        if (!tableOf(record, table) || !usedByOthers(table) || heldKey(record) != 0) continue;
        if (!has(record)) {
            fnd::logf("Not applying a change that names %@: this device does not have it", record);
            prepared.missing = true;
            return prepared;
        }
        if (std::find(toRestore.begin(), toRestore.end(), record) == toRestore.end()) toRestore.push_back(record);
    }
    for (const std::string& record : toRestore) {
        if (restore(record) == 0) {
            prepared.missing = true;
            return prepared;
        }
    }
    return prepared;
}
