#include "Classes/exchange/SecureDB.h"

#include <unistd.h>

#include "Platform/foundation/Files.h"

namespace {

bool removeFile(const char* name) { return ::unlink(fnd::Files::documentsPath(name).c_str()) == 0; }

}  // namespace

bool SecureDB::deleteSecureDb() {
    return removeFile("bv_secure.db") && removeFile("options.plist") && removeFile("fiList.json");
}
