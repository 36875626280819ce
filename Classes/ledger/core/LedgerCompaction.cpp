#include "Classes/ledger/core/LedgerCompaction.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/db.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/SerialQueue.h"

namespace {

constexpr const char* kCompactionFailure = "failed db clean up task 3";
constexpr long long kIncrementalVacuum = 2;  // PRAGMA auto_vacuum's answer

// The compaction runs here, off the main thread, on the one connection, whose serialized mode lets
// one call in at a time. A ledger in incremental vacuum mode gives its free pages back a few at a
// time, each step a statement of its own, so that the main thread's SQL waits for one step at most.
// One that is not (written by an earlier version, or arrived from elsewhere) is rewritten whole once
// (VACUUM) and in that mode from then on. A step that meets a transaction the main thread holds open,
// or a rewrite that meets one or a statement still stepping, stops (the rewrite's failure is logged),
// and the compaction goes on the next time it is asked for.
fnd::SerialQueue& compactionQueue() {
    static fnd::SerialQueue queue;
    return queue;
}

// Whether a compaction is queued or running: a second request while one runs adds nothing.
std::atomic<bool> compactionRunning{false};

long long pragmaNumber(const char* pragma) { return std::atoll(Utilities::getSingleValueFromSql(pragma, "").c_str()); }

// Each step moves this many pages from the end of the file into free ones and cuts them off: with
// the checkpoint after it, 10 to 20 ms on the 100,000-expense ledger (bench/CompactionWaitBench.cpp).
constexpr int kPagesPerStep = 128;

enum class CompactionStep { GaveBackSome, GaveBackAll, Stopped };

// Whether a statement of the connection is still stepping: a checkpoint would fail then.
bool statementStepping(sqlite3* handle) {
    for (sqlite3_stmt* statement = sqlite3_next_stmt(handle, nullptr); statement;
         statement = sqlite3_next_stmt(handle, statement))
        if (sqlite3_stmt_busy(statement)) return true;
    return false;
}

// The connection held for one step: a step inside a transaction the main thread holds open would
// become part of it, so it runs only between the main thread's transactions.
class HeldConnection {
public:
    HeldConnection() : handle_(db::heldDataBase()), mutex_(handle_ ? sqlite3_db_mutex(handle_) : nullptr) {
        if (mutex_) sqlite3_mutex_enter(mutex_);
    }
    ~HeldConnection() {
        if (mutex_) sqlite3_mutex_leave(mutex_);
    }
    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;

    sqlite3* handle() const { return handle_; }
    bool betweenTransactions() const { return handle_ && sqlite3_get_autocommit(handle_); }
    // Writes the log into the file where nothing is reading, and answers whether it did.
    bool checkpoint(int mode) const {
        return betweenTransactions() && !statementStepping(handle_) &&
               sqlite3_wal_checkpoint_v2(handle_, nullptr, mode, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3* handle_;
    sqlite3_mutex* mutex_;
};

// The pages a step moved are written into the file at once where nothing is reading (else with a
// later step), so that no one checkpoint copies them all.
CompactionStep giveBackPages() {
    const HeldConnection connection;
    if (!connection.betweenTransactions() ||
        !db::execute(connection.handle(), fnd::format("PRAGMA incremental_vacuum(%d);", kPagesPerStep),
                     kCompactionFailure))
        return CompactionStep::Stopped;
    connection.checkpoint(SQLITE_CHECKPOINT_PASSIVE);
    return db::singleValue(connection.handle(), "PRAGMA freelist_count;") == "0" ? CompactionStep::GaveBackAll
                                                                                 : CompactionStep::GaveBackSome;
}

// Each step runs after a pause as long as the last one took, and long enough for a read to end: a
// lock does not wait its turn, and the main thread's calls must come in between the steps.
constexpr std::chrono::milliseconds kShortestPause{5};

void afterAPause(std::chrono::steady_clock::duration took, void (*step)()) {
    std::this_thread::sleep_for(std::max<std::chrono::steady_clock::duration>(took, kShortestPause));
    compactionQueue().add(step);
}

// The log written into the file and emptied, the file shrinks. Tried again while a statement reads,
// a few times; a later checkpoint shrinks it otherwise.
void shrinkFile() {
    static int attempts = 0;
    const auto start = std::chrono::steady_clock::now();
    const bool shrunk = HeldConnection().checkpoint(SQLITE_CHECKPOINT_TRUNCATE);
    if (!shrunk && ++attempts < 50) return afterAPause(std::chrono::steady_clock::now() - start, shrinkFile);
    attempts = 0;
    compactionRunning = false;
}

void compactStepwise() {
    const auto start = std::chrono::steady_clock::now();
    switch (giveBackPages()) {
        case CompactionStep::GaveBackSome:
            return afterAPause(std::chrono::steady_clock::now() - start, compactStepwise);
        case CompactionStep::GaveBackAll:
            return afterAPause(std::chrono::steady_clock::now() - start, shrinkFile);
        case CompactionStep::Stopped:
            compactionRunning = false;
            return;
    }
}

void rewriteWhole() {
    if (Utilities::runSql("PRAGMA auto_vacuum = INCREMENTAL; VACUUM;", kCompactionFailure))
        return compactionQueue().add(shrinkFile);
    compactionRunning = false;
}

}  // namespace

bool LedgerCompaction::hasMuchFreeSpace() {
    const long long free = pragmaNumber("PRAGMA freelist_count;");
    const long long pages = pragmaNumber("PRAGMA page_count;");
    const long long pageSize = pragmaNumber("PRAGMA page_size;");
    return isMuchFree(free * pageSize, pages * pageSize);
}

bool LedgerCompaction::isMuchFree(long long freeBytes, long long fileBytes) {
    return freeBytes >= kLargeBytes || (freeBytes >= kMinimumBytes && freeBytes * 4 >= fileBytes);
}

void LedgerCompaction::compactWhenMuchFreeSpace() {
    if (!hasMuchFreeSpace() || compactionRunning.exchange(true)) return;
    if (pragmaNumber("PRAGMA auto_vacuum;") == kIncrementalVacuum)
        compactionQueue().add(compactStepwise);
    else
        compactionQueue().add(rewriteWhole);
}

void LedgerCompaction::waitForCompaction() { compactionQueue().waitUntilAllOperationsAreFinished(); }
