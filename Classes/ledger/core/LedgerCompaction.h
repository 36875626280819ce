#pragma once
// Giving back the room the ledger's file no longer uses: once much of the file is free, its free
// pages are given back on a worker, and its log written into it, so that the file shrinks at once.
// Much is a quarter of its pages (and at least kMinimumBytes), or kLargeBytes whatever the file's
// size: SQLite reuses free pages for later rows, so a small ledger keeps a little room, while a large
// one, whose quarter is tens of megabytes, would otherwise carry what a burst of settled changes left
// for good. The connection is one: the main thread's SQL waits while a step of the compaction runs.
// New ledgers keep incremental vacuum (the seed has it), so the pages go back in short steps; a
// ledger without it (an earlier version's, or one from elsewhere) is rewritten whole once (VACUUM)
// and takes it on then. It is asked at quiet moments only.
// The daily clean-up asks, and so does the sync engine once this device's own changes have settled,
// whose records are what a burst of changes leaves behind. Main thread.
class LedgerCompaction {
public:
    static constexpr long long kMinimumBytes = 1 << 20;
    static constexpr long long kLargeBytes = 8 << 20;
    static bool hasMuchFreeSpace();
    static bool isMuchFree(long long freeBytes, long long fileBytes);
    // Compacts the file on the worker when it has much free space; nothing otherwise.
    static void compactWhenMuchFreeSpace();
    // Blocks until a compaction started has ended (before the connection closes, and in tests and
    // benchmarks).
    static void waitForCompaction();
};
