#pragma once
// A ledger the app cannot open (made by a newer version, damaged, not a ledger at all) stays the
// person's: whatever replaces it (a full reset, a restore) first keeps it in the Documents folder
// under a name of its own, brivane-unopened-YYYY-MM-DD.db (with -2, -3... when that name is taken),
// with the files SQLite keeps beside it.
#include <optional>
#include <string>

class UnopenedLedger {
public:
    // Whether the ledger in Documents was refused (after trying to open it).
    static bool isUnopened();
    // The name it would be kept under now (the day is the local day of the app's clock).
    static std::string keptName();
    // Keeps a refused ledger under keptName(), its owner's alone, and answers that name; "" when
    // the ledger is not refused or there is no file; nullopt when it could not be kept. The ledger
    // itself stays in place for the caller to replace.
    static std::optional<std::string> keep();
    // The name the last keep() kept a ledger under, while that file is in the Documents folder; ""
    // when the last keep() kept none. A replacement that fails after keeping the ledger leaves it
    // kept, so whatever a replacement ends with, success or failure, names this file.
    static std::string lastKeptName();
};
