#pragma once
// The answer of the steps that read a backup container and replace the ledger with it: success,
// or the problem that stopped them with a text that tells the person why.
#include <cstdint>
#include <string>

struct RestoreOutcome {
    enum class Problem {
        None,
        TooLarge,         // the container, or what it unpacks to, is over the limits
        Unscramble,       // damaged, truncated, or scrambled with another pass phrase
        NotAnArchive,     // unscrambled, but no zip archive
        Damaged,          // an entry does not unpack (checksum, truncation, unknown method)
        UnsafeEntry,      // an entry name would leave the unpacking folder
        MissingVersion,   // no version.plist
        MissingDatabase,  // no brivane.db
        BadVersion,       // version.plist names no version this program can upgrade from
        NewerVersion,     // version.plist or brivane.db names a version later than this program's
        BadDatabase,      // brivane.db does not open as a ledger
        DamagedDatabase,  // SQLite's own checks of brivane.db find damage (IncomingIntegrity)
        ForeignLedger,    // brivane.db is not the app's own ledger (db::schemaProblem says why)
        UnkeptRows,       // a row holds what the app never keeps (an amount out of reach, a text for a number)
        DiskFull,         // the device has no room for the files of the restore
        WriteFailed,      // the device could not write the unpacked or incoming files
        ReplaceFailed,    // the ledger files could not be swapped; the old ones are back
        ReceiptsCleanupFailed,
        ReceiptsCopyFailed,
    };

    Problem problem = Problem::None;
    std::string reason;  // empty on success
    int version = 0;     // the database version of a checked ledger

    bool ok() const noexcept { return problem == Problem::None; }
    static RestoreOutcome success(int version = 0);
    static RestoreOutcome failure(Problem problem);
    // NewerVersion with the version found; ForeignLedger with what db::schemaProblem found,
    // DamagedDatabase with what SQLite's checks found, UnkeptRows with the row.
    static RestoreOutcome failure(Problem problem, std::int64_t version);
    static RestoreOutcome failure(Problem problem, const std::string& found);

    // WriteFailed, or DiskFull when `error` (an errno) says the disk or the file size limit is full.
    static RestoreOutcome writeFailure(int error);
    static bool isSpaceError(int error) noexcept;

    // What the person reads when the restore or the initial data stopped: the reason, then where it
    // stopped; "" on success.
    std::string message() const;
};
