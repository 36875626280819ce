#pragma once
// The encrypted store of bank-download credentials. For now only the deletion every restore of
// the ledger runs: the store is never part of a backup or of a sync group.
class SecureDB {
public:
    // Removes Documents/bv_secure.db, then - only when that worked - Documents/options.plist, then -
    // only when that worked - Documents/fiList.json. True when all three were removed; a missing
    // store stops at the first step with false, leaving the other two.
    static bool deleteSecureDb();
};
