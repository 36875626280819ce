#include "Classes/ledger/exchange/IncomingFile.h"

#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Classes/ledger/core/db.h"
#include "Classes/ledger/exchange/IncomingRows.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/foundation/TemporaryFolder.h"

namespace {

using FileConnection = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

FileConnection connect(const std::string& path, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    FileConnection connection(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK) connection.reset();
    return connection;
}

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
    const FileConnection memory = connect(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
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
    return !own.empty() && sameObjects(handle, own) &&
           db::singleValue(handle, "SELECT EXISTS (SELECT 1 FROM main.Settings);") == "1";
}

// Writes what the system holds of the file at `path` to the disk; a failure shows when the caller
// flushes it again.
void flushToDisk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A copy of a file for one part of SQLite's whole check, removed when it goes.
class PartCopy {
public:
    PartCopy(const std::string& from, std::string path) : path_(std::move(path)) {
        copied_ = fnd::Files::copy(from, path_);
    }
    ~PartCopy() { fnd::Files::remove(path_); }
    PartCopy(const PartCopy&) = delete;
    PartCopy& operator=(const PartCopy&) = delete;
    bool copied() const { return copied_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool copied_ = false;
};

// The checks of a file run side by side, each thread on a connection of its own, the longest first,
// until all have passed or one has not: SQLite's whole check, and the rows of each table in parts.
// Meanwhile the file, which the checks only read, is flushed to the disk: a file taken then has
// little left to write.
//
// SQLite's whole check looks every row up in each index of its table, one after another, most of
// its time. It runs in parts side by side: each part on a copy of the file from which SQLite has
// dropped the app's indexes of the other parts. There it checks every page of the file and every
// index left, entry by entry against the rows; a dropped index's pages join the free list, so that
// a page it shared with any other tree, or the free list, shows there as used twice. Every index is
// left in one part, every pair of indexes either in one part or one left where the other was
// dropped: together the parts check what one whole check of the file checks.
class Checks {
public:
    explicit Checks(sqlite3* handle) {
        std::map<std::string, std::int64_t> rowsOf;
        std::int64_t allRows = 0;
        for (const auto& name : db::tableNames(handle)) allRows += rowsOf[name] = addTasksOf(handle, name);
        makeParts(handle, rowsOf);
        for (std::size_t p = 0; p < parts_.size(); ++p)
            tasks_.push_back({Task::WholeFile, {}, INT64_MIN, INT64_MAX, allRows + 1, p});
        tasks_.push_back({Task::Flush, {}, INT64_MIN, INT64_MAX, allRows});
        std::stable_sort(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) { return a.rows > b.rows; });
    }

    bool allPass(const std::string& path) {
        const std::size_t workers =
            std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::min<std::size_t>(8, tasks_.size()));
        {
            std::vector<std::jthread> threads;
            try {
                for (std::size_t w = 1; w < workers; ++w) threads.emplace_back([this, &path] { work(path); });
            } catch (const std::system_error& e) {
                fnd::logf("The incoming ledger is checked by fewer threads: %@", std::string(e.what()));
            }
            work(path);  // this thread takes its share too, the whole when no other could start
        }
        return !failed_ && next_ >= tasks_.size();
    }

private:
    static constexpr std::int64_t kRowsATask = 32768;
    static constexpr std::int64_t kFarthest = std::int64_t{1} << 60;

    static constexpr std::size_t kMostParts = 4;

    struct Task {
        enum Kind { WholeFile, Flush, Rows } kind;
        std::string table;
        std::int64_t fromRow = INT64_MIN, toRow = INT64_MAX;
        std::int64_t rows = 0;  // about, for the order
        std::size_t part = 0;   // of the whole check
    };

    // Shares the app's indexes (SQLite's own for keys and unique columns stay in every part) among
    // up to kMostParts parts of about equal work, the rows of their tables; one part, the file
    // itself, when no copy can be made or there is one index or none.
    void makeParts(sqlite3* handle, const std::map<std::string, std::int64_t>& rowsOf) {
        std::vector<std::pair<std::int64_t, std::string>> indexes;  // rows, name
        {
            fnd::SqlStatement list(
                handle, "SELECT name, tbl_name FROM main.sqlite_master WHERE type = 'index' AND sql NOT NULL;");
            while (list.step()) {
                const auto rows = rowsOf.find(list.columnText(1));
                indexes.emplace_back(rows == rowsOf.end() ? 0 : rows->second, list.columnText(0));
            }
        }
        const std::size_t parts =
            std::min({kMostParts, std::max<std::size_t>(1, std::thread::hardware_concurrency() / 2), indexes.size()});
        parts_.assign(1, {});
        if (parts < 2 || !folder_.made()) return;
        parts_.assign(parts, {});
        std::vector<std::int64_t> work(parts, 0);
        std::sort(indexes.rbegin(), indexes.rend());
        for (const auto& [rows, name] : indexes) {
            const std::size_t least =
                static_cast<std::size_t>(std::min_element(work.begin(), work.end()) - work.begin());
            work[least] += rows + 1;
            parts_[least].push_back(name);
        }
        dropped_.assign(parts, {});
        for (std::size_t p = 0; p < parts; ++p)
            for (std::size_t q = 0; q < parts; ++q)
                if (q != p) dropped_[p].insert(dropped_[p].end(), parts_[q].begin(), parts_[q].end());
    }

    // SQLite's whole check of part `part` (of the whole file, when it is the only one). The first
    // problem found is enough to leave the file to the own copy.
    bool wholeCheck(sqlite3* reader, const std::string& path, std::size_t part) const {
        if (parts_.size() == 1) return integrityChecked(reader);
        const PartCopy copy(path, fnd::Files::join(folder_.path(), fnd::format("part%d.db", static_cast<int>(part))));
        if (!copy.copied()) return false;
        const FileConnection partFile = connect(copy.path(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
        if (!partFile || !db::execute(partFile.get(), "PRAGMA main.journal_mode = OFF; BEGIN;", "Incoming ledger"))
            return false;
        for (const auto& index : dropped_[part])
            if (!db::execute(partFile.get(), "DROP INDEX main." + fnd::sqlIdentifier(index) + ";", "Incoming ledger"))
                return false;
        return db::execute(partFile.get(), "COMMIT;", "Incoming ledger") && integrityChecked(partFile.get());
    }

    static bool integrityChecked(sqlite3* handle) {
        return db::singleValue(handle, "PRAGMA main.integrity_check(1);") == "ok";
    }

    // The rows of `table` in parts of about kRowsATask row ids, the first and last open-ended so that
    // no row falls outside; answers about how many rows it holds.
    std::int64_t addTasksOf(sqlite3* handle, const std::string& table) {
        const auto bound = [&](const char* which) {
            const std::string found = db::singleValue(
                handle, std::string("SELECT ") + which + "(rowid) FROM " + fnd::sqlIdentifier(table) + ";");
            return found.empty() ? std::int64_t{0} : std::stoll(found);
        };
        // Row ids far apart (a file's own choice) leave the table whole.
        const std::int64_t first = std::clamp<std::int64_t>(bound("min"), -kFarthest, kFarthest);
        const std::int64_t last = std::clamp<std::int64_t>(bound("max"), first, kFarthest);
        const std::int64_t parts = std::clamp<std::int64_t>((last - first) / kRowsATask + 1, 1, 16);
        const std::int64_t step = (last - first) / parts + 1;
        for (std::int64_t p = 0; p < parts; ++p) {
            const std::int64_t from = p == 0 ? INT64_MIN : first + p * step;
            const std::int64_t to = p == parts - 1 ? INT64_MAX : first + (p + 1) * step - 1;
            tasks_.push_back({Task::Rows, table, from, to, step});
        }
        return last - first + 1;
    }

    bool run(sqlite3* handle, const std::string& path, const Task& task) const {
        switch (task.kind) {
            case Task::Rows:
                return IncomingRows::keptAsTheyStand(handle, task.table, task.fromRow, task.toRow);
            case Task::Flush:
                flushToDisk(path);
                return true;
            case Task::WholeFile:
                return wholeCheck(handle, path, task.part);
        }
        return false;
    }

    void work(const std::string& path) {
        try {
            // Each connection serves one thread alone: SQLite need not lock it for every call.
            const FileConnection reader = connect(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
            if (!reader) failed_ = true;
            while (!failed_) {
                const std::size_t i = next_++;
                if (i >= tasks_.size()) return;
                if (!run(reader.get(), path, tasks_[i])) failed_ = true;
            }
        } catch (const std::exception& e) {
            fnd::logf("A check of the incoming ledger stopped: %@", std::string(e.what()));
            failed_ = true;
        }
    }

    const fnd::TemporaryFolder folder_{"proof"};
    std::vector<std::vector<std::string>> parts_;    // the indexes left in each part
    std::vector<std::vector<std::string>> dropped_;  // those dropped in each
    std::vector<Task> tasks_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> failed_{false};
};

bool takeCopy(const std::string& copy, int version) {
    std::optional<Checks> checks;
    {
        const FileConnection own = connect(copy, SQLITE_OPEN_READWRITE);
        if (!own || !isOwnFile(own.get(), version)) return false;
        // As the own copy is made: no log of its own, and the version it is carried at. The file is
        // flushed once it is taken.
        if (!db::execute(own.get(), "PRAGMA main.synchronous = OFF;", "Incoming ledger") ||
            db::singleValue(own.get(), "PRAGMA main.journal_mode = DELETE;") != "delete" ||
            !db::execute(own.get(), fnd::format("PRAGMA main.user_version = %d;", version), "Incoming ledger"))
            return false;
        checks.emplace(own.get());
    }
    return checks->allPass(copy);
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

}  // namespace

bool IncomingFile::hasOwnHeader(const std::string& path) {
    std::array<unsigned char, 100> header{};
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(header.data()), header.size())) return false;
    struct Field {
        std::size_t at, size;
        std::uint32_t value;
    };
    static constexpr Field kOwn[] = {
        {20, 1, 0},                            // bytes reserved at the end of each page
        {21, 1, 64},                           // the payload fractions, which SQLite fixes
        {22, 1, 32}, {23, 1, 32}, {44, 4, 4},  // schema format
        {52, 4, 0},                            // auto-vacuum: the largest root page, 0 without
        {56, 4, 1},                            // texts in UTF-8
        {64, 4, 0},                            // incremental vacuum
    };
    return std::all_of(std::begin(kOwn), std::end(kOwn),
                       [&](const Field& f) { return headerField(header, f.at, f.size) == f.value; });
}

bool IncomingFile::take(const std::string& from, const std::string& ownPath, int version) {
    removeWithCompanions(ownPath);
    if (!hasOwnHeader(from)) return false;
    if (fnd::Files::copy(from, ownPath) && takeCopy(ownPath, version)) return true;
    removeWithCompanions(ownPath);
    return false;
}
