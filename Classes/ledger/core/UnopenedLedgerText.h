#pragma once
// What the app says about a ledger it cannot open: why, what the person can do, and where the file
// is kept once a full reset or a restore replaces it (the restore's own messages say it too, so the
// texts sit below the screens).
#include <string>

class UnopenedLedgerText {
public:
    // The reason, that the file is left as it is, and the ways on: a newer Brivane, a backup, or a
    // full reset that keeps the file as `keptName`.
    static std::string message(const std::string& problem, const std::string& keptName);
    // "" for an empty name (the ledger was usable).
    static std::string keptAs(const std::string& keptName);
    // `message`, then where the ledger the last replacement kept is (UnopenedLedger::lastKeptName),
    // when it kept one: what every replacement ends with, the restart prompt or a failure.
    static std::string withKeptNote(const std::string& message);
    static std::string notKept();
};
