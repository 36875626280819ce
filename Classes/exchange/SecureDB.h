#pragma once
// The credentials store of the bank download (Documents/bv_secure.db) with the files that go with
// it. Only its removal is here so far: a received group state or a restore must not keep
// credentials that belong to the replaced ledger.
class SecureDB {
public:
    // Removes Documents/bv_secure.db; only when that succeeded, Documents/options.plist; only when
    // that succeeded, Documents/fiList.json. YES when all three were removed (a missing store stops
    // at the first step with NO).
    static bool deleteSecureDb();
};
