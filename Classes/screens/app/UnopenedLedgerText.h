#pragma once
// What the screens say about a ledger the app cannot open: why, what the person can do, and where
// the file is kept once a full reset or a restore replaces it.
#include <string>

class UnopenedLedgerText {
public:
    // The reason, that the file is left as it is, and the ways on: a newer Brivane, a backup, or a
    // full reset that keeps the file as `keptName`.
    static std::string message(const std::string& problem, const std::string& keptName);
    // "" for an empty name (the ledger was usable).
    static std::string keptAs(const std::string& keptName);
    static std::string notKept();
};
