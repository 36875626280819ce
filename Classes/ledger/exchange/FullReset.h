#pragma once
// Leaves the app as if newly installed: the ledger, its version file, the secure store and the
// receipts go. A ledger the app could not open is kept first (UnopenedLedger), and nothing is
// deleted when it cannot be. Main thread only; the app must start again afterwards.
#include <optional>
#include <string>

class FullReset {
public:
    // The name the unopened ledger was kept under ("" when the ledger was usable); nullopt, with
    // nothing deleted, when it could not be kept.
    static std::optional<std::string> perform();
};
