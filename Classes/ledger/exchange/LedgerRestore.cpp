#include "Classes/ledger/exchange/LedgerRestore.h"

#include <limits>

#include "Classes/ledger/core/UnopenedLedgerText.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/ledger/exchange/LedgerFollowUp.h"
#include "Classes/ledger/exchange/LedgerReplacement.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/TemporaryFolder.h"

namespace {

using RestoreProblem = RestoreOutcome::Problem;

// A restore that fails after the ledger the app could not open was kept says where it is.
LedgerRestore::Result restoreFailed(const RestoreOutcome& outcome) {
    return {outcome, UnopenedLedgerText::withKeptNote(outcome.message())};
}

}  // namespace

LedgerRestore::Result LedgerRestore::restore(const fnd::Data& container, ReceiptPhotos photos) {
    return restore(MangleDemangle::piecesOf(container), photos);
}

LedgerRestore::Result LedgerRestore::restore(const MangleDemangle::Pieces& container, ReceiptPhotos photos) {
    // The unpacked ledger lives in a private folder of this restore's own, gone when it ends.
    const fnd::TemporaryFolder work("restore");
    if (!work.made())
        return {RestoreOutcome::failure(RestoreProblem::WriteFailed),
                "Couldn't clean up tempdir. Please restart app and try restoring again."};
    const std::string& staging = work.path();

    // Nothing of the ledger changes until the unpacked files have passed their checks.
    const RestoreOutcome unpacked = BackupContainer::unpackPieces(container, staging);
    if (!unpacked.ok()) {
        fnd::logf("Restore refused: %@", unpacked.reason);
        return restoreFailed(unpacked);
    }
    const RestoreOutcome replaced = LedgerReplacement::replaceLedger(staging, unpacked, arrival(photos));
    if (!replaced.ok()) {
        fnd::logf("brivane.db restore failed at final copy: %@", replaced.reason);
        return restoreFailed(replaced);
    }
    return {replaced, {}};
}

RestoreOutcome LedgerRestore::restoreUnpacked(const std::string& folder) {
    return LedgerReplacement::replaceLedger(folder, arrival(ReceiptPhotos::Replace));
}

LedgerReplacement::Arrival LedgerRestore::arrival(ReceiptPhotos photos) {
    using Step = LedgerFollowUp::Step;
    // Whatever place the device's own changes reached, they come back in a group.
    constexpr long long kEverywhere = std::numeric_limits<long long>::max();
    return {photos == ReceiptPhotos::Replace, [](const std::string& database) {
                return LedgerFollowUp::carry(
                    database,
                    {{Step::RemoveCredentials}, {Step::TakeOverRecurring}, {Step::FetchOwnChangesAgain, kEverywhere}});
            }};
}

std::string LedgerRestore::restartTitle(const std::string& title) {
    if (!DbSync::fetchesOwnChanges()) return title;
    return title + ". " +
           L("This device is in a family group: once it syncs, it takes the family's changes since the backup, its "
             "own among them.");
}
