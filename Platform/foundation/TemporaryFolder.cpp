/*
 * Makes a uniquely named folder on construction and removes it on destruction; a failure leaves
 * path_ empty, so nothing is removed.
 */
#include "Platform/foundation/TemporaryFolder.h"

#include <stdlib.h>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/Log.h"

namespace fnd {

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
    const std::string base = Files::tempDir();
    if (base.empty()) return;
    // mkdtemp writes the chosen name over the six X's in place.
    std::string pattern = Files::join(base, prefix + "-XXXXXX");
    if (::mkdtemp(pattern.data()))
        path_ = pattern;
    else
        logf("Couldn't make a temporary folder in %@", base);
}

TemporaryFolder::~TemporaryFolder() {
    if (!path_.empty()) Files::remove(path_);
}

}  // namespace fnd
