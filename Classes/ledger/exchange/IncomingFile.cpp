#include "Classes/ledger/exchange/IncomingFile.h"

#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Classes/ledger/core/db.h"
#include "Classes/ledger/exchange/IncomingIntegrity.h"
#include "Classes/ledger/exchange/IncomingRows.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

// What a database's schema holds, as its sqlite_master words it: type, name, table and statement.
using SchemaObjects = std::vector<std::array<std::string, 4>>;

std::optional<SchemaObjects> objectsOf(sqlite3* handle) {
    SchemaObjects objects;
    fnd::SqlStatement list(handle,
                           "SELECT type, name, tbl_name, sql FROM main.sqlite_master ORDER BY type, name, tbl_name;");
    while (list.step())
        objects.push_back({list.columnText(0), list.columnText(1), list.columnText(2), list.columnText(3)});
    if (!list.ok() || list.failed()) return std::nullopt;
    return objects;
}

// The schema the app makes of a ledger at `version`, built once per process and version, as the
// schema steps make it apart from a ledger (an upgrade's form); empty when it cannot be made.
const SchemaObjects& ownSchemaOf(int version) {
    static std::mutex mutex;
    static std::map<int, SchemaObjects> built;
    static const SchemaObjects none;
    std::lock_guard lock(mutex);
    if (const auto found = built.find(version); found != built.end()) return found->second;
    const auto memory = IncomingIntegrity::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!memory || !db::buildOwnSchema(memory.get(), version)) return none;
    auto objects = objectsOf(memory.get());
    if (!objects || objects->empty()) return none;
    return built.emplace(version, std::move(*objects)).first->second;
}

// The statement of Settings as a fresh install words it, where the schema steps gave an upgrade's;
// nullopt for any other statement.
std::optional<std::string> asAFreshInstallWordsIt(const std::array<std::string, 4>& own) {
    if (own[0] != "table" || own[1] != "Settings") return std::nullopt;
    const std::string upgraded = db::kHomeScreenStyleUpgraded;
    const std::size_t at = own[3].find(upgraded);
    if (at == std::string::npos || own[3].find(upgraded, at + 1) != std::string::npos) return std::nullopt;
    std::string fresh = own[3];
    fresh.replace(at, upgraded.size(), db::kHomeScreenStyleFresh);
    return fresh;
}

// Every object of the file is one the app makes at `version`, its statement word for word.
bool sameObjects(sqlite3* file, const SchemaObjects& own) {
    const auto theirs = objectsOf(file);
    if (!theirs || theirs->size() != own.size()) return false;
    for (std::size_t i = 0; i < theirs->size(); ++i) {
        const auto& a = (*theirs)[i];
        const auto& b = own[i];
        if (a == b) continue;
        if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || asAFreshInstallWordsIt(b) != a[3]) return false;
    }
    return true;
}

bool isOwnFile(sqlite3* handle, int version) {
    const SchemaObjects& own = ownSchemaOf(version);
    return !own.empty() && sameObjects(handle, own);
}

// Writes what the system holds of the file at `path` to the disk; a failure shows when the caller
// flushes it again.
void flushToDisk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Reads the rows as the own ledger keeps them, which takes every value apart too. A row to mend is
// no damage, but the file is then not taken as it is: the rows are read whole to tell the two apart.
IncomingIntegrity::RowCheck keptAsTheyStandOr(std::atomic<bool>& toMend) {
    return [&toMend](sqlite3* reader, const std::string& table, std::int64_t fromRow, std::int64_t toRow) {
        if (IncomingRows::keptAsTheyStand(reader, table, fromRow, toRow)) return std::string();
        toMend = true;
        return IncomingIntegrity::readWhole(reader, table, fromRow, toRow);
    };
}

// As the own copy is made: no log of its own, `indexes` made anew from the rows, and the version it is
// carried at.
bool recordAsOwn(const std::string& path, int version, const std::vector<std::string>& indexes) {
    const auto own = IncomingIntegrity::open(path, SQLITE_OPEN_READWRITE);
    if (!own || !db::execute(own.get(), "PRAGMA main.synchronous = OFF;", "Incoming ledger") ||
        db::singleValue(own.get(), "PRAGMA main.journal_mode = DELETE;") != "delete")
        return false;
    for (const auto& index : indexes)
        if (!db::execute(own.get(), "REINDEX main." + fnd::sqlIdentifier(index) + ";", "Incoming ledger")) return false;
    return db::execute(own.get(), fnd::format("PRAGMA main.user_version = %d;", version), "Incoming ledger");
}

void removeWithCompanions(const std::string& database) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fnd::Files::remove(database + suffix);
}

// A field of a database file's header, `size` bytes from `at`, big-endian as SQLite writes it.
std::uint32_t headerField(const std::array<unsigned char, 100>& header, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + size; ++i) value = value << 8 | header[i];
    return value;
}

// The first 100 bytes of a database file, where SQLite keeps the fields of the whole file.
std::optional<std::array<unsigned char, 100>> headerOf(const std::string& path) {
    std::array<unsigned char, 100> header{};
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(header.data()), header.size())) return std::nullopt;
    return header;
}

// With auto-vacuum the header names the largest root page, after which SQLite makes the next table's
// root; SQLite's checks do not compare it with the schema.
bool largestRootPageHolds(sqlite3* file, const std::string& path) {
    const auto header = headerOf(path);
    if (!header) return false;
    const std::uint32_t named = headerField(*header, 52, 4);
    return named == 0 || db::singleValue(file, "SELECT max(rootpage) FROM sqlite_master;") == std::to_string(named);
}

}  // namespace

bool IncomingFile::hasOwnHeader(const std::string& path) {
    const auto header = headerOf(path);
    if (!header) return false;
    struct Field {
        std::size_t at, size;
        std::uint32_t value;
    };
    static constexpr Field kOwn[] = {
        {20, 1, 0},                            // bytes reserved at the end of each page
        {21, 1, 64},                           // the payload fractions, which SQLite fixes
        {22, 1, 32}, {23, 1, 32}, {44, 4, 4},  // schema format
        {56, 4, 1},                            // texts in UTF-8
    };
    // Without auto-vacuum (an earlier version's ledger) or with incremental vacuum (the seed's): the
    // largest root page is 0 without auto-vacuum.
    const bool plain = headerField(*header, 52, 4) == 0 && headerField(*header, 64, 4) == 0;
    const bool incremental = headerField(*header, 52, 4) != 0 && headerField(*header, 64, 4) == 1;
    return (plain || incremental) && std::all_of(std::begin(kOwn), std::end(kOwn), [&](const Field& f) {
               return headerField(*header, f.at, f.size) == f.value;
           });
}

IncomingFile::Outcome IncomingFile::take(const std::string& from, const std::string& ownPath, int version) {
    removeWithCompanions(ownPath);
    Outcome outcome;
    const auto file = IncomingIntegrity::open(from, SQLITE_OPEN_READONLY);
    if (!file) {
        outcome.damage = "the file cannot be opened";
        return outcome;
    }
    const bool ownForm = hasOwnHeader(from) && largestRootPageHolds(file.get(), from) && isOwnFile(file.get(), version);
    std::atomic<bool> toMend{false}, copied{false};
    IncomingIntegrity checks(
        file.get(), from,
        ownForm ? keptAsTheyStandOr(toMend) : IncomingIntegrity::RowCheck(IncomingIntegrity::readWhole));
    // Meanwhile a file of the app's own form, which the checks only read, is copied to its place and
    // flushed to the disk: a file taken then has little left to write.
    if (ownForm)
        checks.add(checks.rows(), [&] {
            copied = fnd::Files::copy(from, ownPath);
            if (copied) flushToDisk(ownPath);
            return std::string();
        });
    // `file` stays open while the checks run: a file in write-ahead log mode keeps SQLite's shared
    // index of its log built by this connection, so that the readers join it rather than each
    // building it anew, and finding the others in the way.
    outcome.damage = checks.run();
    // The app makes the device's own tables of one row with their row and never empties them.
    if (outcome.damage.empty()) outcome.damage = IncomingRows::ownRowsProblem(file.get());
    outcome.taken = outcome.damage.empty() && ownForm && !toMend && copied &&
                    recordAsOwn(ownPath, version, checks.indexesToMakeAnew());
    if (!outcome.taken) removeWithCompanions(ownPath);
    return outcome;
}
