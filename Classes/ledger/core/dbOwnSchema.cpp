// db's own schema: what the app makes of a ledger at each version, built by the schema steps
// themselves on a database apart from the ledger, and the check that a database holds it. A table
// the steps or an open come to make is part of it without further ado.
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "Classes/ledger/core/db.h"
#include "Classes/ledger/core/dbShared.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/foundation/Utf8.h"

namespace {

constexpr const char* kSeed = "brivane.db";

struct OwnSchemaClose {
    void operator()(sqlite3* handle) const { sqlite3_close_v2(handle); }
};
using OwnSchemaHandle = std::unique_ptr<sqlite3, OwnSchemaClose>;

bool holdsName(const std::vector<std::string>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return sqlite3_stricmp(n.c_str(), name.c_str()) == 0; });
}

struct TableColumns {
    std::string name;
    std::vector<std::string> columns;
};

std::vector<TableColumns> tablesOf(sqlite3* handle) {
    std::vector<TableColumns> tables;
    for (auto& name : db::tableNames(handle)) tables.push_back({name, db::columnNames(handle, name)});
    return tables;
}

// Copies the seed database, the ledger at version 1, onto `handle`.
bool loadSeed(sqlite3* handle) {
    const std::string seed = fnd::Files::resourcePath(kSeed);
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(seed.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const OwnSchemaHandle source(raw);
    if (rc != SQLITE_OK) return false;
    sqlite3_backup* backup = sqlite3_backup_init(handle, "main", source.get(), "main");
    bool copied = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
    if (sqlite3_backup_finish(backup) != SQLITE_OK) copied = false;
    return copied;
}

// Builds the schema of `version` on `handle` and says which tables and columns only addLocalSchema
// made.
std::optional<std::vector<db::OwnTable>> buildAndDescribe(sqlite3* handle, int version) {
    if (version < 1 || version > db::kSchemaVersion || !loadSeed(handle)) return std::nullopt;
    bool built = true;
    std::vector<TableColumns> ofSteps;
    {
        const dbshared::ApartDatabase apart(handle);
        for (int step = 2; step <= version && built; ++step) built = db::schemaStep(step)();
        ofSteps = tablesOf(handle);
        if (version == db::kSchemaVersion) db::addLocalSchema();
    }
    if (!built) return std::nullopt;
    std::vector<db::OwnTable> tables;
    for (auto& table : tablesOf(handle)) {
        const auto stepped = std::find_if(ofSteps.begin(), ofSteps.end(), [&](const TableColumns& t) {
            return sqlite3_stricmp(t.name.c_str(), table.name.c_str()) == 0;
        });
        db::OwnTable own{table.name, std::move(table.columns), {}, stepped == ofSteps.end()};
        for (const auto& column : own.columns)
            if (own.local || !holdsName(stepped->columns, column)) own.localColumns.push_back(column);
        tables.push_back(std::move(own));
    }
    return tables;
}

// The tables and columns of a database as one set of "table.column", in lower case, as SQLite
// compares names.
using TableSignature = std::set<std::string>;

std::string lowered(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

TableSignature signatureOf(const std::vector<TableColumns>& tables) {
    TableSignature signature;
    for (const auto& table : tables)
        for (const auto& column : table.columns) signature.insert(lowered(table.name) + "." + lowered(column));
    return signature;
}

// What the seed and each schema step after it leave, by version (index 0 stands empty), built once
// on a database in memory; empty when the seed cannot be read or a step fails.
const std::vector<TableSignature>& stepSignatures() {
    static std::mutex mutex;
    static std::vector<TableSignature> signatures;
    std::lock_guard lock(mutex);
    if (!signatures.empty()) return signatures;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const OwnSchemaHandle memory(raw);
    if (rc != SQLITE_OK || !loadSeed(memory.get())) return signatures;
    std::vector<TableSignature> built(2);
    built[1] = signatureOf(tablesOf(memory.get()));
    const dbshared::ApartDatabase apart(memory.get());
    for (int step = 2; step <= db::kSchemaVersion; ++step) {
        if (!db::schemaStep(step)()) return signatures;
        built.push_back(signatureOf(tablesOf(memory.get())));
    }
    signatures = std::move(built);
    return signatures;
}

// A name read from a file from outside, as a message may show it.
std::string shownName(const std::string& name) { return "\"" + fnd::firstCharacters(name, 64) + "\""; }

}  // namespace

bool db::buildOwnSchema(sqlite3* handle, int version) { return buildAndDescribe(handle, version).has_value(); }

const std::vector<db::OwnTable>& db::ownSchema(int version) {
    static std::mutex mutex;
    static std::map<int, std::vector<OwnTable>> built;
    static const std::vector<OwnTable> none;
    if (version < 1 || version > kSchemaVersion) return none;
    std::lock_guard lock(mutex);
    if (const auto found = built.find(version); found != built.end()) return found->second;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const OwnSchemaHandle memory(raw);
    auto tables = rc == SQLITE_OK ? buildAndDescribe(memory.get(), version) : std::nullopt;
    if (!tables) {
        fnd::logf("The app's own schema of version %d could not be made from the seed %@", version,
                  fnd::Files::resourcePath(kSeed));
        return none;  // tried again at the next question
    }
    return built.emplace(version, std::move(*tables)).first->second;
}

std::string db::schemaProblem(sqlite3* handle, int version, SchemaCheck check) {
    const auto& own = ownSchema(version);
    // Without the seed nothing can be compared: a ledger on the device opens as it did; one from
    // outside is refused.
    if (own.empty())
        return check == SchemaCheck::FromOutside
                   ? fnd::format("this app cannot make its own schema of version %d", version)
                   : std::string();
    struct Object {
        std::string type, name;
        bool hasPages;  // views, triggers and virtual tables have none
    };
    std::vector<Object> objects;
    {
        fnd::SqlStatement stmt(handle, "SELECT type, name, rootpage FROM sqlite_master;");
        while (stmt.step()) objects.push_back({stmt.columnText(0), stmt.columnText(1), stmt.columnInt(2) != 0});
        if (!stmt.ok() || stmt.failed()) return "its schema cannot be read";
    }
    const bool opened = check == SchemaCheck::Opened;
    for (const OwnTable& table : own) {
        const auto found = std::find_if(objects.begin(), objects.end(), [&](const Object& o) {
            return (o.type == "table" || o.type == "view") && sqlite3_stricmp(o.name.c_str(), table.name.c_str()) == 0;
        });
        if (found == objects.end()) {
            if (table.local && !opened) continue;
            return fnd::format("it has no table %@", table.name);
        }
        if (found->type == "view") return fnd::format("its %@ is a view, not a table", table.name);
        if (!found->hasPages) return fnd::format("its %@ is a virtual table, not a table", table.name);
        const auto columns = db::columnNames(handle, found->name);
        for (const auto& column : table.columns) {
            if (holdsName(columns, column)) continue;
            if (!opened && holdsName(table.localColumns, column)) continue;
            return fnd::format("its table %@ has no column %@", table.name, column);
        }
    }
    if (check != SchemaCheck::FromOutside) return {};
    for (const auto& o : objects) {
        if (o.type == "trigger") return fnd::format("it holds the trigger %@", shownName(o.name));
        if (o.type == "view") return fnd::format("it holds the view %@", shownName(o.name));
        if (o.type == "table" && !o.hasPages) return fnd::format("it holds the virtual table %@", shownName(o.name));
    }
    return {};
}

int db::versionOfTables(sqlite3* handle, std::int64_t stamped) {
    const auto& signatures = stepSignatures();
    if (signatures.empty()) return 0;
    TableSignature known;
    for (const auto& signature : signatures) known.insert(signature.begin(), signature.end());
    TableSignature held;
    for (const auto& name : signatureOf(tablesOf(handle)))
        if (known.count(name)) held.insert(name);
    int found = 0;
    for (int version = 1; version < static_cast<int>(signatures.size()); ++version) {
        if (signatures[version] != held) continue;
        if (version == stamped) return version;
        found = version;
    }
    return found;
}
