/*
 * Turns the problem that stopped a restore into the text a person reads. The text is made in two
 * stages: the failure functions store the reason when the outcome is created, and message() later
 * adds a closing sentence chosen by the same problem value. The failure overloads that take a
 * detail build on the plain one, so the fixed reason comes first and the detail follows it. Failed
 * writes enter through writeFailure, which picks the problem from the errno.
 */
#include "Classes/ledger/exchange/RestoreOutcome.h"

#include <cerrno>

#include "Classes/ledger/core/db.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Utf8.h"

namespace {

std::string reasonFor(RestoreOutcome::Problem problem) {
    using Problem = RestoreOutcome::Problem;
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a Problem added without a text. The return after the switch covers values outside the enum.
    switch (problem) {
        case Problem::None:
            return "";
        case Problem::TooLarge:
            return L("The backup is larger than this app accepts.");
        case Problem::Unscramble:
            return L(
                "The backup could not be unscrambled: it is damaged, incomplete, or was made with another pass "
                "phrase.");
        case Problem::NotAnArchive:
            return L("The backup is damaged: it holds no readable archive.");
        case Problem::Damaged:
            return L("The backup is damaged: a file in it does not unpack correctly.");
        case Problem::UnsafeEntry:
            return L("The backup holds a file name that points outside its folder.");
        case Problem::MissingVersion:
            return L("The backup holds no version.plist.");
        case Problem::MissingDatabase:
            return L("The backup holds no brivane.db.");
        case Problem::BadVersion:
            return L("The backup's version.plist names no database version this app can open.");
        case Problem::NewerVersion:
            return L("The backup was made by a newer version of Brivane.");
        case Problem::BadDatabase:
            return L("The backup's brivane.db is not a readable Brivane database.");
        case Problem::DamagedDatabase:
            return L(
                "The backup's brivane.db is damaged: the database's own check finds faults in it, so its rows "
                "are not those it was made with.");
        case Problem::ForeignLedger:
            return L("The backup's brivane.db is not a Brivane ledger as this app makes it.");
        case Problem::UnkeptRows:
            return L("The backup's brivane.db holds rows this app cannot keep.");
        case Problem::DiskFull:
            return L(
                "There is not enough free space on this device for the restore. No changes made. Please free some "
                "space and try again.");
        case Problem::WriteFailed:
            return L("The backup could not be unpacked: the device could not write its files.");
        case Problem::ReplaceFailed:
            return L("The data could not be replaced; the current data is kept.");
        // The receipt steps keep the messages the restore has always shown.
        case Problem::ReceiptsCleanupFailed:
            return "Couldn't clean up existing receiptDir. Please restart app and try restoring again.";
        case Problem::ReceiptsCopyFailed:
            return "Couldn't restore receipt images. Please restart app and try restoring again.";
    }
    return "";
}

}  // namespace

// Problem and reason keep their defaults, which makes ok() true and message() empty.
RestoreOutcome RestoreOutcome::success(int version) {
    RestoreOutcome outcome;
    outcome.version = version;
    return outcome;
}

RestoreOutcome RestoreOutcome::failure(Problem problem) {
    RestoreOutcome outcome;
    outcome.problem = problem;
    outcome.reason = reasonFor(problem);
    return outcome;
}

RestoreOutcome RestoreOutcome::failure(Problem problem, std::int64_t version) {
    RestoreOutcome outcome = failure(problem);
    // The found version goes into the text only; the version field stays 0, as in every failure.
    // If 40 were found and kSchemaVersion were 30, the fixed reason would be followed by a
    // sentence naming both numbers.
    outcome.reason +=
        " " + fnd::format(L("Its database version is %d; this version of Brivane opens versions up to %d."), version,
                          db::kSchemaVersion);
    return outcome;
}

RestoreOutcome RestoreOutcome::failure(Problem problem, const std::string& found) {
    RestoreOutcome outcome = failure(problem);
    // What a file from outside holds is shown as it is, bytes that are no text included.
    outcome.reason += " " + fnd::format(L("Found: %@."), fnd::visibleBytes(found));
    return outcome;
}

// EDQUOT is a used-up quota, which can occur while the disk itself still has room; EFBIG is a file
// grown past the size limit.
bool RestoreOutcome::isSpaceError(int error) noexcept { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// Pass the errno saved right after the failed call, since later calls may overwrite it. ENOSPC
// gives DiskFull, while EIO, or any other value including 0, gives WriteFailed.
RestoreOutcome RestoreOutcome::writeFailure(int error) {
    return failure(isSpaceError(error) ? Problem::DiskFull : Problem::WriteFailed);
}

std::string RestoreOutcome::message() const {
    // The reason first; the fixed texts after it say where the restore stopped.
    const auto withReason = [this](const std::string& where) { return reason + "\n\n" + where; };
    // A new Problem without a case here falls to the default, which tells the person that nothing
    // was changed. One that can arise after the ledger was touched therefore needs its own case.
    switch (problem) {
        case Problem::None:
            return "";
        case Problem::DiskFull:
        case Problem::ReceiptsCleanupFailed:
        case Problem::ReceiptsCopyFailed:
            // These reasons already say what to do next, so they stand alone; a closing sentence
            // would make DiskFull say twice that no changes were made.
            return reason;
        case Problem::WriteFailed:
        case Problem::ReplaceFailed:
            return withReason("Restore failed while copying the database. Please try restoring again.");
        default:
            // Refused before anything of the ledger changed.
            return withReason("Restore failed at copying version.plist. No changes made.");
    }
}
