#include "Classes/ledger/exchange/IncomingIntegrity.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Classes/ledger/core/db.h"
#include "Classes/ledger/exchange/IncomingRows.h"
#include "Classes/ledger/exchange/IndexAgreement.h"
#include "Classes/ledger/exchange/IndexKeyCopies.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

// SQLite's whole or quick check of the database on `handle`: "" when it finds nothing, else the first
// thing it found, or why it could not run (a damaged file may stop it).
std::string sqliteCheckOf(sqlite3* handle, const char* pragma) {
    fnd::SqlStatement check(handle, fnd::format("PRAGMA main.%@(1);", std::string(pragma)));
    if (!check.step()) return check.errorText().empty() ? std::string("the check found no answer") : check.errorText();
    const std::string found = check.columnText(0);
    return found == "ok" ? std::string() : found;
}

struct CheckTask {
    enum Kind { WholeFile, QuickFile, Indexes, KeyCopies, Rows, Own } kind;
    std::string table;
    // Of Indexes its place in Plan::agreements, of KeyCopies in Plan::keyCopies.
    std::int64_t fromRow = INT64_MIN, toRow = INT64_MAX;
    std::int64_t work = 0;  // about, in rows, for the order
    std::function<std::string()> own{};
};

// a + b and a × b (both not negative) for the measures of work, which row ids far apart make large:
// at most INT64_MAX.
std::int64_t addedUpTo(std::int64_t a, std::int64_t b) { return a > INT64_MAX - b ? INT64_MAX : a + b; }
std::int64_t timesUpTo(std::int64_t a, std::int64_t b) { return b != 0 && a > INT64_MAX / b ? INT64_MAX : a * b; }

constexpr std::int64_t kRowsATask = 32768;
constexpr std::int64_t kFarthest = std::int64_t{1} << 60;
// The most of a file a connection maps; beyond it SQLite reads its pages as it does without a map.
constexpr std::uint64_t kMostMapped = std::uint64_t{1} << 30;

}  // namespace

struct IncomingIntegrity::Plan {
    std::string path;
    std::uint64_t mapped = 0;  // bytes of the file each connection maps
    RowCheck readRows;
    std::vector<IndexAgreement> agreements;
    std::uint64_t key = 0;  // of the index agreements' hashes
    std::vector<IndexAgreement::KeyCopy> keyCopies;
    std::vector<std::string> unread;  // indexes whose key copies could not be read, under `mutex`
    std::vector<CheckTask> tasks;
    std::int64_t allRows = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::string finding;
    bool ran = false;

    // The rows of `table` in parts of about kRowsATask row ids, the first and last open-ended so that
    // no row falls outside; answers about how many rows it holds.
    std::int64_t addRowTasksOf(sqlite3* handle, const std::string& table) {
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
            tasks.push_back({CheckTask::Rows, table, from, to, step});
        }
        return last - first + 1;
    }

    std::string run(sqlite3* reader, const CheckTask& task) {
        switch (task.kind) {
            case CheckTask::Rows:
                return readRows(reader, task.table, task.fromRow, task.toRow);
            case CheckTask::Own:
                return task.own();
            case CheckTask::WholeFile:
                mapFile(reader);
                return sqliteCheckOf(reader, "integrity_check");
            case CheckTask::QuickFile:
                mapFile(reader);
                return sqliteCheckOf(reader, "quick_check");
            case CheckTask::Indexes:
                mapFile(reader);
                return agreements[static_cast<std::size_t>(task.fromRow)].check(reader, key);
            case CheckTask::KeyCopies:
                return readKeyCopies(keyCopies[static_cast<std::size_t>(task.fromRow)]);
        }
        return "an unknown check";
    }

    // Through a memory map SQLite reads each page where it lies rather than copying it into its cache
    // first: the checks that walk every page or every index take half the time so.
    void mapFile(sqlite3* reader) const {
        db::execute(reader, fnd::format("PRAGMA main.mmap_size = %@;", std::to_string(mapped)), "Incoming ledger");
    }

    // The file's own checks: SQLite's quick one, which walks every page, and each table's indexes
    // read beside its rows; or, where an index is of a form that reading cannot judge, SQLite's whole
    // check, which looks each row up in each index of its table.
    void addFileTasks(sqlite3* handle, const std::vector<std::pair<std::string, std::int64_t>>& tables) {
        std::vector<CheckTask> indexTasks;
        for (const auto& [table, rows] : tables) {
            auto agreement = IndexAgreement::of(handle, table);
            if (!agreement) {
                agreements.clear();
                keyCopies.clear();
                tasks.push_back({CheckTask::WholeFile, {}, INT64_MIN, INT64_MAX, addedUpTo(allRows, 1)});
                return;
            }
            if (agreement->empty()) continue;
            const auto at = static_cast<std::int64_t>(agreements.size());
            indexTasks.push_back({CheckTask::Indexes, table, at, at, timesUpTo(rows, agreement->readsARow())});
            for (auto& copy : agreement->keyCopies()) {
                const auto place = static_cast<std::int64_t>(keyCopies.size());
                indexTasks.push_back({CheckTask::KeyCopies, table, place, place, rows});
                keyCopies.push_back(std::move(copy));
            }
            agreements.push_back(std::move(*agreement));
        }
        std::random_device random;
        key = std::uint64_t{random()} << 32 | random();
        tasks.push_back({CheckTask::QuickFile, {}, INT64_MIN, INT64_MAX, allRows});
        tasks.insert(tasks.end(), indexTasks.begin(), indexTasks.end());
    }

    // An index's copies of its table's keys, read from the file's pages: one unlike its row's key is
    // damage; an index whose copies cannot be read plainly is to be made anew from the rows.
    std::string readKeyCopies(const IndexAgreement::KeyCopy& copy) {
        const auto match = IndexKeyCopies::matchTheRowIds(path, copy.rootPage, copy.column);
        if (match) return *match ? std::string() : fnd::format("index %@ holds a key unlike its row's", copy.index);
        std::lock_guard lock(mutex);
        unread.push_back(copy.index);
        return {};
    }

    void found(const std::string& what) {
        std::lock_guard lock(mutex);
        if (!failed.exchange(true)) finding = what;
    }

    void work() {
        try {
            // Each connection serves one thread alone: SQLite need not lock it for every call.
            const auto reader = open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
            if (!reader) return found("the file cannot be opened");
            while (!failed) {
                const std::size_t i = next++;
                if (i >= tasks.size()) return;
                if (std::string what = run(reader.get(), tasks[i]); !what.empty()) found(what);
            }
        } catch (const std::exception& e) {
            fnd::logf("A check of the incoming ledger stopped: %@", std::string(e.what()));
            found("a check stopped");
        }
    }
};

IncomingIntegrity::IncomingIntegrity(sqlite3* handle, std::string path, RowCheck rows)
    : plan_(std::make_unique<Plan>()) {
    plan_->path = std::move(path);
    plan_->readRows = std::move(rows);
    plan_->mapped = std::min(fnd::Files::size(plan_->path).value_or(0), kMostMapped);
    std::vector<std::pair<std::string, std::int64_t>> tables;
    for (const auto& name : db::tableNames(handle)) {
        tables.emplace_back(name, plan_->addRowTasksOf(handle, name));
        plan_->allRows = addedUpTo(plan_->allRows, tables.back().second);
    }
    plan_->addFileTasks(handle, tables);
}

IncomingIntegrity::~IncomingIntegrity() = default;

std::int64_t IncomingIntegrity::rows() const { return plan_->allRows; }

void IncomingIntegrity::add(std::int64_t work, std::function<std::string()> check) {
    plan_->tasks.push_back({CheckTask::Own, {}, INT64_MIN, INT64_MAX, work, std::move(check)});
}

std::string IncomingIntegrity::run() {
    Plan& plan = *plan_;
    if (plan.ran) return plan.finding;
    plan.ran = true;
    std::stable_sort(plan.tasks.begin(), plan.tasks.end(),
                     [](const CheckTask& a, const CheckTask& b) { return a.work > b.work; });
    // Two threads: the file's own checks take about as long as the rows' reading, and more threads
    // would only add to the processor time.
    const std::size_t workers =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::min<std::size_t>(2, plan.tasks.size()));
    {
        std::vector<std::jthread> threads;
        try {
            for (std::size_t w = 1; w < workers; ++w) threads.emplace_back([&plan] { plan.work(); });
        } catch (const std::system_error& e) {
            fnd::logf("The incoming ledger is checked by fewer threads: %@", std::string(e.what()));
        }
        plan.work();  // this thread takes its share too, the whole when no other could start
    }
    return plan.finding;
}

std::vector<std::string> IncomingIntegrity::indexesToMakeAnew() const {
    std::lock_guard lock(plan_->mutex);
    return plan_->unread;
}

IncomingIntegrity::Connection IncomingIntegrity::open(const std::string& path, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Connection connection(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK) connection.reset();
    return connection;
}

std::string IncomingIntegrity::readWhole(sqlite3* reader, const std::string& table, std::int64_t fromRow,
                                         std::int64_t toRow) {
    return IncomingRows::misstored(reader, table, fromRow, toRow);
}
