#pragma once
// Restores the ledger from a backup container (a restore link, a ".bv" document, an upload over
// Wi-Fi): the container is unpacked and checked in a private folder of the restore's own, and only
// then are brivane.db and version.plist replaced together; the credentials store is deleted and the
// receipt photos replaced by the container's, swapped in with the ledger. The folder is removed when the restore ends.
// On any failure before the swap the current ledger stays as it was. The caller shows the failure, or the restart
// prompt on success. Main thread only.
#include <string>

#include "Classes/ledger/core/MangleDemangle.h"
#include "Classes/ledger/exchange/LedgerReplacement.h"
#include "Classes/ledger/exchange/RestoreOutcome.h"
#include "Platform/foundation/Value.h"

class LedgerRestore {
public:
    // Title and button of every failure alert of a restore.
    static constexpr const char* kFailureTitle = "Import failed";

    struct Result {
        RestoreOutcome outcome;
        // What the failure alert says, naming where a ledger the app could not open was kept before
        // the restore failed; empty on success.
        std::string message;
        bool ok() const noexcept { return outcome.ok(); }
    };

    // Cloud-storage backups hold no receipt photos: their restore keeps the device's.
    enum class ReceiptPhotos { Replace, Keep };

    static Result restore(const fnd::Data& container, ReceiptPhotos photos = ReceiptPhotos::Replace);
    // The same for a container read as it comes (a ".bv" document, a restore link's text): the
    // memory the restore takes does not grow with the container's size.
    static Result restore(const MangleDemangle::Pieces& container, ReceiptPhotos photos = ReceiptPhotos::Replace);

    // The same for a backup unpacked into `folder` (the Wi-Fi transfer's), checked here; its photos
    // replace the device's.
    static RestoreOutcome restoreUnpacked(const std::string& folder);

    // What comes with every restored ledger (LedgerReplacement::Arrival): its photos unless they are
    // kept, and what must follow it, carried in it (LedgerFollowUp): the bank logins go, the
    // recurring rows of the backup's device become this device's outside a group, and in a group
    // this device fetches the changes it made since the backup again (DbSync::fetchOwnChangesAgain).
    static LedgerReplacement::Arrival arrival(ReceiptPhotos photos);
    // The restart prompt's title after a restore: `title`, and in a group a sentence saying that the
    // family's changes since the backup, this device's own among them, come in when it syncs.
    static std::string restartTitle(const std::string& title);
};
