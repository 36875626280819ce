#include "Classes/ledger/exchange/FullReset.h"

#include "Classes/ledger/core/UnopenedLedger.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/db.h"
#include "Classes/ledger/exchange/SecureDB.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Log.h"

std::optional<std::string> FullReset::perform() {
    const auto kept = UnopenedLedger::keep();
    if (!kept) return std::nullopt;
    const std::string receipts = Utilities::theReceiptsDir();
    // The ledger's connection is closed first, so that no log file of the deleted ledger is left
    // for the next start to replay into the new one.
    db::checkpoint();
    Utilities::detachDataBase();
    if (!fnd::Files::remove(fnd::Files::documentsPath("version.plist"))) fnd::logf("Couldn't delete the version file");
    const std::string ledger = db::databasePath();
    if (!fnd::Files::remove(ledger)) fnd::logf("Couldn't delete the database File");
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        if (fnd::Files::exists(ledger + suffix)) fnd::Files::remove(ledger + suffix);
    SecureDB::deleteSecureDb();
    for (const auto& name : fnd::Files::list(receipts)) fnd::Files::remove(fnd::Files::join(receipts, name));
    return kept;
}
