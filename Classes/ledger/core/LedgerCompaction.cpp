#include "Classes/ledger/core/LedgerCompaction.h"

#include <cstdlib>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/db.h"
#include "Platform/foundation/SerialQueue.h"

namespace {

// The compaction runs here, off the main thread: rewriting a large ledger takes about a second.
// It runs on the one connection, whose serialized mode lets one call in at a time; a compaction that
// meets an open transaction or a statement still stepping fails, is logged, and is tried again the
// next time it is asked for.
fnd::SerialQueue& compactionQueue() {
    static fnd::SerialQueue queue;
    return queue;
}

long long pragmaNumber(const char* pragma) { return std::atoll(Utilities::getSingleValueFromSql(pragma, "").c_str()); }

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
    if (!hasMuchFreeSpace()) return;
    compactionQueue().add([] {
        // The rewritten ledger lands in its log first: written into the file, the file shrinks.
        if (Utilities::runSql("VACUUM;", "failed db clean up task 3")) db::checkpoint();
    });
}

void LedgerCompaction::waitForCompaction() { compactionQueue().waitUntilAllOperationsAreFinished(); }
