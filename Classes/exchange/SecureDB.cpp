/*
 * Deletes the bank download's files one by one, giving up at the first failure.
 */
#include "Classes/exchange/SecureDB.h"

#include "Platform/foundation/Files.h"

bool SecureDB::deleteSecureDb() {
    for (const char* name : {"bv_secure.db", "options.plist", "fiList.json"})
        if (!fnd::Files::remove(fnd::Files::documentsPath(name))) return false;
    return true;
}
