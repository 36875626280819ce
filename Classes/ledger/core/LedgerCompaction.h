#pragma once
// Giving back the room the ledger's file no longer uses: once much of the file is free (a quarter
// of its pages or more, and at least kMinimumBytes), it is rewritten (VACUUM) on a worker, and its log
// written into it, so that the file shrinks at once. The connection is one: the main thread's SQL
// waits while the file is rewritten, so it is asked at quiet moments only.
// The daily clean-up asks, and so does the sync engine once this device's own changes have settled,
// whose records are what a burst of changes leaves behind. Main thread.
class LedgerCompaction {
public:
    static constexpr long long kMinimumBytes = 1 << 20;
    static bool hasMuchFreeSpace();
    // Compacts the file on the worker when it has much free space; nothing otherwise.
    static void compactWhenMuchFreeSpace();
    // Blocks until a compaction started has ended (before the connection closes, and in tests and
    // benchmarks).
    static void waitForCompaction();
};
