/*
 * Checks that the HTTP server takes an upload mode only when it is started from the stopped state.
 * Starts go through Utilities and the resulting mode is read from the static side of
 * MyHTTPConnection, so the server is stopped before each case and again after the test.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/MyHTTPConnection.h"
#include "support/TestEnv.h"

namespace {

class UtilitiesControlsTest : public testenv::DbTest {
protected:
    void TearDown() override {
        Utilities::stopHTTPServer();
        DbTest::TearDown();
    }
    static std::pair<bool, int> mode() { return {MyHTTPConnection::isPostAllowed(), MyHTTPConnection::postType()}; }
};

TEST_F(UtilitiesControlsTest, TheUploadModeChangesOnlyOnAStartFromStopped) {
    using Mode = std::pair<bool, int>;
    Utilities::stopHTTPServer();
    EXPECT_TRUE(Utilities::startHTTPServer());
    EXPECT_TRUE(Utilities::isHTTPServerRunning());
    // Answers true because a server is running, though not in the mode asked for.
    EXPECT_TRUE(Utilities::startHTTPServerWithPostForIcons());
    EXPECT_EQ(mode(), Mode(false, 0)) << "a running server keeps its mode";

    // Type 0 goes with uploads both allowed and refused, so the flag and the type are compared
    // together.
    const std::pair<bool (*)(), Mode> starts[] = {{&Utilities::startHTTPServerWithPostForIcons, {true, 1}},
                                                  {&Utilities::startHTTPServerWithPostForOFX, {true, 2}},
                                                  {&Utilities::startHTTPServerWithPost, {true, 0}},
                                                  {&Utilities::startHTTPServer, {false, 0}}};
    for (const auto& [start, expected] : starts) {
        Utilities::stopHTTPServer();
        EXPECT_FALSE(Utilities::isHTTPServerRunning());
        EXPECT_TRUE(start());
        EXPECT_EQ(mode(), expected);
    }
}

}  // namespace
