#include "Classes/exchange/SecureDB.h"

#include "Platform/foundation/Files.h"

namespace {
bool removeFile(const char* name) { return fnd::Files::remove(fnd::Files::documentsPath(name)); }
}  // namespace

bool SecureDB::deleteSecureDb() {
    return removeFile("bv_secure.db") && removeFile("options.plist") && removeFile("fiList.json");
}
