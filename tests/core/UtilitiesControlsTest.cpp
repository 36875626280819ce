/*
 * Checks which upload mode the HTTP server's start functions ask for. The fixture installs a hook
 * that records each mode request as a pair, and the test compares the whole record after a series
 * of starts and stops.
 */
#include <gtest/gtest.h>

#include "Classes/core/LedgerHooks.h"
#include "Classes/core/Utilities.h"
#include "support/TestEnv.h"

namespace {

class UtilitiesControlsTest : public testenv::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        LedgerHooks::Hooks hooks;
        hooks.setUploadMode = [this](bool allowed, int type) { modes.emplace_back(allowed, type); };
        LedgerHooks::install(std::move(hooks));
    }
    void TearDown() override {
        Utilities::stopHTTPServer();
        // The hook captures this fixture, so it must be removed before the fixture is destroyed.
        LedgerHooks::reset();
        DbTest::TearDown();
    }
    std::vector<std::pair<bool, int>> modes;
};

TEST_F(UtilitiesControlsTest, TheUploadModeChangesOnlyOnAStartFromStopped) {
    Utilities::stopHTTPServer();
    EXPECT_TRUE(Utilities::startHTTPServer());
    EXPECT_TRUE(Utilities::isHTTPServerRunning());
    EXPECT_TRUE(Utilities::startHTTPServerWithPostForIcons());
    EXPECT_EQ(modes, (std::vector<std::pair<bool, int>>{{false, 0}})) << "a running server keeps its mode";

    Utilities::stopHTTPServer();
    EXPECT_FALSE(Utilities::isHTTPServerRunning());
    EXPECT_TRUE(Utilities::startHTTPServerWithPostForIcons());
    Utilities::stopHTTPServer();
    EXPECT_TRUE(Utilities::startHTTPServerWithPostForOFX());
    Utilities::stopHTTPServer();
    EXPECT_TRUE(Utilities::startHTTPServerWithPost());
    // The record runs on from the first check: one pair for each start from stopped, none for the
    // start made while running.
    EXPECT_EQ(modes, (std::vector<std::pair<bool, int>>{{false, 0}, {true, 1}, {true, 2}, {true, 0}}));
}

}  // namespace
