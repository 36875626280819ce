#include "Classes/ledger/exchange/IncomingIntegrity.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Classes/ledger/core/db.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

// SQLite's whole check of the database on `handle`: "" when it finds nothing, else the first thing
// it found, or why it could not run (a damaged file may stop it).
std::string wholeCheckOf(sqlite3* handle) {
    fnd::SqlStatement check(handle, "PRAGMA main.integrity_check(1);");
    if (!check.step()) return check.errorText().empty() ? std::string("the check found no answer") : check.errorText();
    const std::string found = check.columnText(0);
    return found == "ok" ? std::string() : found;
}

struct CheckTask {
    enum Kind { WholeFile, Rows, Own } kind;
    std::string table;
    std::int64_t fromRow = INT64_MIN, toRow = INT64_MAX;
    std::int64_t work = 0;  // about, in rows, for the order
    std::function<std::string()> own{};
};

constexpr std::int64_t kRowsATask = 32768;
constexpr std::int64_t kFarthest = std::int64_t{1} << 60;
// The most of a file a connection maps; beyond it SQLite reads its pages as it does without a map.
constexpr std::uint64_t kMostMapped = std::uint64_t{1} << 30;

}  // namespace

struct IncomingIntegrity::Plan {
    std::string path;
    std::uint64_t mapped = 0;  // bytes of the file each connection maps
    RowCheck readRows;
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

    std::string run(sqlite3* reader, const CheckTask& task) const {
        switch (task.kind) {
            case CheckTask::Rows:
                return readRows(reader, task.table, task.fromRow, task.toRow);
            case CheckTask::Own:
                return task.own();
            case CheckTask::WholeFile:
                // Through a memory map SQLite reads each page where it lies rather than copying it
                // into its cache first: the whole check, which looks each row up in every index of
                // its table, then takes half the time.
                db::execute(reader, fnd::format("PRAGMA main.mmap_size = %@;", std::to_string(mapped)),
                            "Incoming ledger");
                return wholeCheckOf(reader);
        }
        return "an unknown check";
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
    for (const auto& name : db::tableNames(handle)) plan_->allRows += plan_->addRowTasksOf(handle, name);
    plan_->tasks.push_back({CheckTask::WholeFile, {}, INT64_MIN, INT64_MAX, plan_->allRows + 1});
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
    // SQLite's whole check, one task, takes longer than all the others together: a second thread
    // does those meanwhile, and more would only add to the processor time.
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

IncomingIntegrity::Connection IncomingIntegrity::open(const std::string& path, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Connection connection(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK) connection.reset();
    return connection;
}

std::string IncomingIntegrity::readWhole(sqlite3* reader, const std::string& table, std::int64_t fromRow,
                                         std::int64_t toRow) {
    const bool all = fromRow == INT64_MIN && toRow == INT64_MAX;
    fnd::SqlStatement rows(reader, "SELECT * FROM " + fnd::sqlIdentifier(table) + " NOT INDEXED" +
                                       (all ? ";" : " WHERE rowid BETWEEN ? AND ?;"));
    if (all || (rows.bind(1, fromRow) && rows.bind(2, toRow)))
        while (rows.step()) {
        }
    if (rows.ok() && !rows.failed()) return {};
    return fnd::format("its table %@ cannot be read: %@", table, rows.errorText());
}
