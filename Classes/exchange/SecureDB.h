#pragma once
// The credentials store of the bank download. For now only its removal, which every restore calls:
// a restored ledger does not keep the device's bank logins.
class SecureDB {
public:
    // Removes Documents/bv_secure.db, then (only when that worked) options.plist, then fiList.json;
    // true when all three were removed. A missing store stops at the first step.
    static bool deleteSecureDb();
};
