#include "Classes/ledger/exchange/IncomingIntegrity.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <map>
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
#include "Platform/foundation/TemporaryFolder.h"

namespace {

// SQLite's whole check of the database on `handle`: "" when it finds nothing, else the first thing
// it found, or why it could not run (a damaged file may stop it).
std::string wholeCheckOf(sqlite3* handle) {
    fnd::SqlStatement check(handle, "PRAGMA main.integrity_check(1);");
    if (!check.step()) return check.errorText().empty() ? std::string("the check found no answer") : check.errorText();
    const std::string found = check.columnText(0);
    return found == "ok" ? std::string() : found;
}

bool isDamageCode(sqlite3* handle) {
    const int code = sqlite3_errcode(handle) & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// A copy of a file for one part of SQLite's whole check, removed when it goes.
class CheckCopy {
public:
    CheckCopy(const std::string& from, std::string path) : path_(std::move(path)) {
        copied_ = fnd::Files::copy(from, path_);
    }
    ~CheckCopy() { fnd::Files::remove(path_); }
    CheckCopy(const CheckCopy&) = delete;
    CheckCopy& operator=(const CheckCopy&) = delete;
    bool copied() const { return copied_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool copied_ = false;
};

struct CheckTask {
    enum Kind { WholeFile, Rows, Own } kind;
    std::string table;
    std::int64_t fromRow = INT64_MIN, toRow = INT64_MAX;
    std::int64_t work = 0;  // about, in rows, for the order
    std::size_t part = 0;   // of SQLite's whole check
    std::function<std::string()> own{};
};

constexpr std::int64_t kRowsATask = 32768;
constexpr std::int64_t kFarthest = std::int64_t{1} << 60;
constexpr std::size_t kMostParts = 4;

}  // namespace

struct IncomingIntegrity::Plan {
    std::string path;
    RowCheck readRows;
    const fnd::TemporaryFolder folder{"proof"};
    // The indexes dropped in each part of SQLite's whole check; one part, dropping none, checks the
    // file itself.
    std::vector<std::vector<std::string>> dropped{{}};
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
        if (parts < 2 || !folder.made()) return;
        std::vector<std::vector<std::string>> kept(parts);
        std::vector<std::int64_t> work(parts, 0);
        std::sort(indexes.rbegin(), indexes.rend());
        for (const auto& [rows, name] : indexes) {
            const std::size_t least =
                static_cast<std::size_t>(std::min_element(work.begin(), work.end()) - work.begin());
            work[least] += rows + 1;
            kept[least].push_back(name);
        }
        dropped.assign(parts, {});
        for (std::size_t p = 0; p < parts; ++p)
            for (std::size_t q = 0; q < parts; ++q)
                if (q != p) dropped[p].insert(dropped[p].end(), kept[q].begin(), kept[q].end());
    }

    // SQLite's whole check of part `part`. A copy that cannot be made (a full disk) is no finding:
    // the check of the whole file, on `reader`, then stands in for the part.
    std::string wholeCheck(sqlite3* reader, std::size_t part) const {
        if (dropped.size() == 1) return wholeCheckOf(reader);
        const CheckCopy copy(path, fnd::Files::join(folder.path(), fnd::format("part%d.db", static_cast<int>(part))));
        if (!copy.copied()) return wholeCheckOf(reader);
        const auto partFile = open(copy.path(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
        if (!partFile) return wholeCheckOf(reader);
        bool done = db::execute(partFile.get(), "PRAGMA main.journal_mode = OFF; BEGIN;", "Incoming ledger");
        for (std::size_t i = 0; done && i < dropped[part].size(); ++i)
            done = db::execute(partFile.get(), "DROP INDEX main." + fnd::sqlIdentifier(dropped[part][i]) + ";",
                               "Incoming ledger");
        if (done) done = db::execute(partFile.get(), "COMMIT;", "Incoming ledger");
        if (!done) return isDamageCode(partFile.get()) ? sqlite3_errmsg(partFile.get()) : wholeCheckOf(reader);
        return wholeCheckOf(partFile.get());
    }

    std::string run(sqlite3* reader, const CheckTask& task) const {
        switch (task.kind) {
            case CheckTask::Rows:
                return readRows(reader, task.table, task.fromRow, task.toRow);
            case CheckTask::Own:
                return task.own();
            case CheckTask::WholeFile:
                return wholeCheck(reader, task.part);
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
    std::map<std::string, std::int64_t> rowsOf;
    for (const auto& name : db::tableNames(handle)) plan_->allRows += rowsOf[name] = plan_->addRowTasksOf(handle, name);
    plan_->makeParts(handle, rowsOf);
    for (std::size_t p = 0; p < plan_->dropped.size(); ++p)
        plan_->tasks.push_back({CheckTask::WholeFile, {}, INT64_MIN, INT64_MAX, plan_->allRows + 1, p});
}

IncomingIntegrity::~IncomingIntegrity() = default;

std::int64_t IncomingIntegrity::rows() const { return plan_->allRows; }

void IncomingIntegrity::add(std::int64_t work, std::function<std::string()> check) {
    plan_->tasks.push_back({CheckTask::Own, {}, INT64_MIN, INT64_MAX, work, 0, std::move(check)});
}

std::string IncomingIntegrity::run() {
    Plan& plan = *plan_;
    if (plan.ran) return plan.finding;
    plan.ran = true;
    std::stable_sort(plan.tasks.begin(), plan.tasks.end(),
                     [](const CheckTask& a, const CheckTask& b) { return a.work > b.work; });
    const std::size_t workers =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::min<std::size_t>(8, plan.tasks.size()));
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

std::string IncomingIntegrity::findingsOf(const std::string& path) {
    const auto file = open(path, SQLITE_OPEN_READONLY);
    if (!file) return "the file cannot be opened";
    IncomingIntegrity checks(file.get(), path);
    // Open while the checks run: a file in write-ahead log mode (as a backup copies the ledger) keeps
    // SQLite's shared index of its log built by this connection, so that the readers join it rather
    // than each building it anew, and finding the others in the way.
    return checks.run();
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
