#pragma once
// Restores the ledger from a backup container (a restore link, a ".bv" document, an upload over
// Wi-Fi): the container is unpacked and checked in a private folder of the restore's own, and only
// then are brivane.db and version.plist replaced together; the credentials store is deleted and the
// receipt photos replaced by the container's. The folder is removed when the restore ends. On any failure before the
// swap the current ledger stays as it was. The caller shows the failure, or the restart prompt on success. Main thread
// only.
#include <string>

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
};
