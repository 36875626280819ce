#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Classes/ledger/core/LedgerWiring.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/SqliteClock.h"
#include "support/TestEnv.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Every test program works in its own temporary folder, never in the user's data.
    const std::string base = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/brivane-test-" +
                             std::to_string(::getpid());
    fnd::Files::setTempDir(base + "/tmp");
    fnd::Files::setDocumentsDir(base + "/Documents");
    fnd::Files::setResourcesDir(BRIVANE_BUILD_DIR "/Resources");
    // The Wi-Fi transfer server of the tests listens on loopback only.
    ::setenv("BRIVANE_WIFI_ADDRESS", "127.0.0.1", 1);
    // No test reaches a real service: every address is a port of this program's that refuses at once.
    testenv::useOwnServiceAddresses(base + "/settings");
    fnd::SqliteClock::install();  // every connection of the tests reads the manual clock
    LedgerWiring::connect();
    int rc = RUN_ALL_TESTS();
    fnd::Files::remove(base);
    return rc;
}
