#include "Classes/ledger/exchange/IncomingFile.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Classes/ledger/core/db.h"
#include "Classes/ledger/exchange/IncomingIndexes.h"
#include "Classes/ledger/exchange/IncomingRows.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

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

struct OwnSchema {
    SchemaObjects objects;
    std::map<std::string, std::vector<db::DeclaredColumn>> columns;  // by table
};

// The schema the app makes of a ledger at `version`, built once per process and version; no objects
// when it cannot be made.
const OwnSchema& ownSchemaOf(int version) {
    static std::mutex mutex;
    static std::map<int, OwnSchema> built;
    static const OwnSchema none;
    std::lock_guard lock(mutex);
    if (const auto found = built.find(version); found != built.end()) return found->second;
    const FileConnection memory = connect(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!memory || !db::buildOwnSchema(memory.get(), version)) return none;
    auto objects = objectsOf(memory.get());
    if (!objects || objects->empty()) return none;
    OwnSchema own{std::move(*objects), {}};
    for (const auto& table : db::tableNames(memory.get())) {
        auto columns = db::declaredColumns(memory.get(), table);
        if (!columns) return none;
        own.columns[table] = std::move(*columns);
    }
    return built.emplace(version, std::move(own)).first->second;
}

// A number or a text as a statement writes it, nothing more.
bool isLiteral(const std::string& value) {
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return value.find('\'', 1) == value.size() - 1;
    return fnd::sqlNumber(value).has_value();
}

// The app's own statement of a table with the defaults the file's columns have: a new install
// gives a column a default of its own (Settings.homeScreenStyle), so that both are the app's.
// nullopt when a column differs in more than its default.
std::optional<std::string> withDefaultsOf(sqlite3* file, const std::string& table, std::string statement,
                                          const std::vector<db::DeclaredColumn>& own) {
    const auto inFile = db::declaredColumns(file, table);
    if (!inFile || inFile->size() != own.size()) return std::nullopt;
    const auto& theirs = *inFile;
    for (std::size_t c = 0; c < own.size(); ++c) {
        if (theirs[c].name != own[c].name || theirs[c].type != own[c].type || theirs[c].hasDefault != own[c].hasDefault)
            return std::nullopt;
        if (theirs[c].byDefault == own[c].byDefault) continue;
        if (!isLiteral(theirs[c].byDefault)) return std::nullopt;
        const std::string declared = own[c].name + " " + own[c].type + " DEFAULT ";
        const std::size_t at = statement.find(declared + own[c].byDefault);
        if (at == std::string::npos || statement.find(declared, at + 1) != std::string::npos) return std::nullopt;
        statement.replace(at + declared.size(), own[c].byDefault.size(), theirs[c].byDefault);
    }
    return statement;
}

bool sameObjects(sqlite3* file, const OwnSchema& own) {
    const auto theirs = objectsOf(file);
    if (!theirs || theirs->size() != own.objects.size()) return false;
    for (std::size_t i = 0; i < theirs->size(); ++i) {
        const auto& a = (*theirs)[i];
        const auto& b = own.objects[i];
        if (a == b) continue;
        if (a[0] != "table" || a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) return false;
        const auto columns = own.columns.find(b[1]);
        if (columns == own.columns.end() || withDefaultsOf(file, a[1], b[3], columns->second) != a[3]) return false;
    }
    return true;
}

bool isOwnFile(sqlite3* handle, int version) {
    const OwnSchema& own = ownSchemaOf(version);
    return !own.objects.empty() && db::singleValue(handle, "PRAGMA main.encoding;") == "UTF-8" &&
           sameObjects(handle, own) && db::singleValue(handle, "SELECT EXISTS (SELECT 1 FROM main.Settings);") == "1";
}

// The checks of a file, each of a part of one table's rows or of one index, run side by side: each
// thread on a connection of its own, the largest tables first, until all have passed or one has not.
class Checks {
public:
    explicit Checks(sqlite3* handle) {
        for (const auto& name : db::tableNames(handle)) {
            auto indexes = IncomingIndexes::of(handle, name);
            if (!indexes) {
                unreadable_ = true;
                return;
            }
            const std::size_t table = tables_.size();
            tables_.push_back({name, std::move(*indexes), {}, {}});
            addTasksOf(handle, table);
        }
        std::stable_sort(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) { return a.rows > b.rows; });
    }

    bool allPass(const std::string& path) {
        if (unreadable_) return false;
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
        return !failed_ && std::all_of(tables_.begin(), tables_.end(), [](const Table& t) {
            return std::equal(t.fromIndexes.begin(), t.fromIndexes.end(), t.fromRows.begin(), t.fromRows.end());
        });
    }

private:
    static constexpr std::int64_t kRowsATask = 32768;
    static constexpr std::int64_t kFarthest = std::int64_t{1} << 60;

    struct Table {
        std::string name;
        std::vector<IncomingIndexes::Index> indexes;
        std::vector<IncomingIndexes::Entries> fromRows;  // the parts' sums, added as they come
        std::vector<std::optional<IncomingIndexes::Entries>> fromIndexes;
    };
    struct Task {
        enum Kind { Rows, RowEntries, IndexEntries } kind;
        std::size_t table;
        std::int64_t fromRow = INT64_MIN, toRow = INT64_MAX;
        std::size_t index = 0;
        std::int64_t rows = 0;  // about, for the order
    };

    // The rows in parts of about kRowsATask row ids, the first and last open-ended so that no row
    // falls outside; each index whole.
    void addTasksOf(sqlite3* handle, std::size_t table) {
        const auto bound = [&](const char* which) {
            const std::string found = db::singleValue(handle, std::string("SELECT ") + which + "(rowid) FROM " +
                                                                  fnd::sqlIdentifier(tables_[table].name) + ";");
            return found.empty() ? std::int64_t{0} : std::stoll(found);
        };
        // Row ids far apart (a file's own choice) leave the table whole.
        const std::int64_t first = std::clamp<std::int64_t>(bound("min"), -kFarthest, kFarthest);
        const std::int64_t last = std::clamp<std::int64_t>(bound("max"), first, kFarthest);
        const std::int64_t parts = std::clamp<std::int64_t>((last - first) / kRowsATask + 1, 1, 16);
        const std::int64_t step = (last - first) / parts + 1;
        Table& t = tables_[table];
        t.fromRows.resize(t.indexes.size());
        t.fromIndexes.resize(t.indexes.size());
        for (std::int64_t p = 0; p < parts; ++p) {
            const std::int64_t from = p == 0 ? INT64_MIN : first + p * step;
            const std::int64_t to = p == parts - 1 ? INT64_MAX : first + (p + 1) * step - 1;
            tasks_.push_back({Task::Rows, table, from, to, 0, step});
            if (!t.indexes.empty()) tasks_.push_back({Task::RowEntries, table, from, to, 0, step});
        }
        for (std::size_t i = 0; i < t.indexes.size(); ++i)
            tasks_.push_back({Task::IndexEntries, table, INT64_MIN, INT64_MAX, i, last - first});
    }

    bool run(sqlite3* handle, const Task& task) {
        Table& table = tables_[task.table];
        switch (task.kind) {
            case Task::Rows:
                return IncomingRows::keptAsTheyStand(handle, table.name, task.fromRow, task.toRow);
            case Task::RowEntries: {
                const auto part = IncomingIndexes::fromRows(handle, table.indexes, key_, task.fromRow, task.toRow);
                if (!part) return false;
                const std::lock_guard lock(adding_);
                for (std::size_t i = 0; i < part->size(); ++i) {
                    table.fromRows[i].count += (*part)[i].count;
                    table.fromRows[i].sum += (*part)[i].sum;
                }
                return true;
            }
            case Task::IndexEntries:
                table.fromIndexes[task.index] = IncomingIndexes::fromIndex(handle, table.indexes[task.index], key_);
                return table.fromIndexes[task.index].has_value();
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
                if (!run(reader.get(), tasks_[i])) failed_ = true;
            }
        } catch (const std::exception& e) {
            fnd::logf("A check of the incoming ledger stopped: %@", std::string(e.what()));
            failed_ = true;
        }
    }

    const IncomingIndexes::Key key_ = IncomingIndexes::newKey();
    std::vector<Table> tables_;
    std::vector<Task> tasks_;
    bool unreadable_ = false;
    std::mutex adding_;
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

}  // namespace

bool IncomingFile::take(const std::string& from, const std::string& ownPath, int version) {
    removeWithCompanions(ownPath);
    if (fnd::Files::copy(from, ownPath) && takeCopy(ownPath, version)) return true;
    removeWithCompanions(ownPath);
    return false;
}
