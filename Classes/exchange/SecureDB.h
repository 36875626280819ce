#pragma once
// The credentials store of the bank download. For now only its removal, which every restore of
// the ledger and the full reset need: the store never outlives the ledger it belongs to.
class SecureDB {
public:
    // Removes bv_secure.db, then options.plist, then fiList.json from Documents, stopping at the
    // first removal that fails (a missing file counts as a failure); true when all three went.
    static bool deleteSecureDb();
};
