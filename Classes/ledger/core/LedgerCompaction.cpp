#include "Classes/ledger/core/LedgerCompaction.h"

#include <sqlcipher/sqlite3.h>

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

// Each step moves this many pages from the end of the file into free ones and cuts them off: 5 to 15
// ms on the 100,000-expense ledger (bench/CompactionWaitBench.cpp).
constexpr int kPagesPerStep = 256;

enum class CompactionStep { GaveBackSome, GaveBackAll, Stopped };

// A step inside a transaction the main thread holds open would become part of it: it runs only
// between the main thread's transactions, and holds the connection from that check to its end. The
// pages it moved are written into the file at once where no statement is reading (else later), so
// that no one checkpoint copies them all.
CompactionStep giveBackPages() {
    sqlite3* handle = db::heldDataBase();
    if (!handle) return CompactionStep::Stopped;
    sqlite3_mutex* connection = sqlite3_db_mutex(handle);
    sqlite3_mutex_enter(connection);
    CompactionStep step = CompactionStep::Stopped;
    if (sqlite3_get_autocommit(handle) &&
        db::execute(handle, fnd::format("PRAGMA incremental_vacuum(%d);", kPagesPerStep), kCompactionFailure)) {
        sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        step = db::singleValue(handle, "PRAGMA freelist_count;") == "0" ? CompactionStep::GaveBackAll
                                                                        : CompactionStep::GaveBackSome;
    }
    sqlite3_mutex_leave(connection);
    return step;
}

// Steps follow one another on the queue, each after a pause as long as it took: a lock does not
// wait its turn, and the main thread's calls must come in between them.
void compactStepwise() {
    const auto start = std::chrono::steady_clock::now();
    const CompactionStep step = giveBackPages();
    std::this_thread::sleep_for(std::chrono::steady_clock::now() - start);
    switch (step) {
        case CompactionStep::GaveBackSome:
            compactionQueue().add(compactStepwise);
            return;
        case CompactionStep::GaveBackAll:
            // Written into the file, the log lets the file shrink.
            db::checkpoint();
            break;
        case CompactionStep::Stopped:
            break;
    }
    compactionRunning = false;
}

void rewriteWhole() {
    if (Utilities::runSql("PRAGMA auto_vacuum = INCREMENTAL; VACUUM;", kCompactionFailure)) db::checkpoint();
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
