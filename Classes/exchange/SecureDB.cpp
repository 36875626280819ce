#include "Classes/exchange/SecureDB.h"

#include "Platform/foundation/Files.h"

bool SecureDB::deleteSecureDb() {
    for (const char* name : {"bv_secure.db", "options.plist", "fiList.json"}) {
        const std::string path = fnd::Files::documentsPath(name);
        if (!fnd::Files::exists(path) || !fnd::Files::remove(path)) return false;
    }
    return true;
}
