/*
 * Sends the forgotten password by mail to a local SMTP sink and checks both the message and the
 * status texts shown meanwhile. SetUp stores a password and its mail address and reports the
 * network as reachable; useRelay writes a configuration that points at the sink. The outcome
 * arrives through the main run loop, so a test must keep that loop turning until the second text
 * is there.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/ForgotPasswordMail.h"
#include "Platform/foundation/Config.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/services/Reachability.h"
#include "support/LoopbackSmtpSink.h"
#include "support/TestEnv.h"

namespace {

// Used for the relay configuration and for the sink, so that a login succeeds unless a test gives
// the sink something else.
constexpr const char* kRelayAccount = "relay@brivane.test";
constexpr const char* kRelayPassword = "not-in-the-program";

class ForgotPasswordMailTest : public testenv::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        BVAppSettings::setPassword("s3cret");
        BVAppSettings::setPasswordEmail("ana@example.org");
        // Fixes the network state, so the result does not depend on the machine's own connection.
        svc::Reachability::setStatusForTesting(svc::NetworkStatus::ReachableViaWiFiNetwork);
    }
    void TearDown() override {
        svc::Reachability::setStatusForTesting(std::nullopt);
        // Points the configuration at a missing file, so that the relay settings do not carry over
        // into later tests.
        fnd::Config::setFile(fnd::Files::join(fnd::Files::tempDir(), "no-such.conf"));
        DbTest::TearDown();
    }

    // Must be called once the sink exists, because the port it listens on goes into the file.
    static void useRelay(int port) {
        const std::string file = fnd::Files::join(fnd::Files::tempDir(), "relay.conf");
        ASSERT_TRUE(fnd::Files::writeAtomically(
            file, "MAIL_RELAY_HOST = 127.0.0.1\nMAIL_RELAY_TLS = none\nMAIL_RELAY_PORT = " + std::to_string(port) +
                      "\nMAIL_RELAY_ACCOUNT = " + kRelayAccount + "\nMAIL_RELAY_PASSWORD = " + kRelayPassword +
                      "\nMAIL_SENDER = support@brivane.test\n"));
        fnd::Config::setFile(file);
    }

    // Sends and waits for the outcome; every status text in order.
    static std::vector<std::string> sendAndWait() {
        std::vector<std::string> texts;
        ForgotPasswordMail::send([&](const std::string& text) { texts.push_back(text); });
        // Two texts are expected, the announcement and the outcome. The wait gives up after 1000
        // rounds of 10 ms, about ten seconds, and returns what has come so far.
        for (int i = 0; i < 1000 && texts.size() < 2; ++i) {
            fnd::RunLoop::main().runUntilIdle();
            if (texts.size() < 2) ::usleep(10000);
        }
        return texts;
    }
};

TEST_F(ForgotPasswordMailTest, ThePasswordReachesTheRelayWithItsAccount) {
    testenv::LoopbackSmtpSink sink({true, kRelayAccount, kRelayPassword});
    useRelay(sink.port());
    EXPECT_EQ(sendAndWait(), (std::vector<std::string>{"Emailing your password..",
                                                       "Your password has been mailed to ana@example.org"}));
    const auto messages = sink.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].recipients, std::vector<std::string>{"ana@example.org"});
    EXPECT_EQ(messages[0].mailFrom, "support@brivane.test");
    EXPECT_EQ(messages[0].authUser, kRelayAccount);
    // The line break is part of the search, so the subject must end there.
    EXPECT_NE(messages[0].data.find("Subject: Your Brivane password\r\n"), std::string::npos);
    EXPECT_NE(messages[0].data.find("Your Brivane password is: s3cret"), std::string::npos);
    EXPECT_NE(messages[0].data.find("text/plain"), std::string::npos);
}

TEST_F(ForgotPasswordMailTest, FailuresAreToldInTheStatusOnly) {
    // The sink expects another password than the configuration holds, so the relay refuses the
    // login. The status text says no more than that the mail failed.
    testenv::LoopbackSmtpSink sink({true, kRelayAccount, "another password"});
    useRelay(sink.port());
    EXPECT_EQ(sendAndWait(), (std::vector<std::string>{"Emailing your password..", "Password couldn't be mailed."}));

    svc::Reachability::setStatusForTesting(svc::NetworkStatus::NotReachable);
    std::vector<std::string> texts;
    ForgotPasswordMail::send([&](const std::string& text) { texts.push_back(text); });
    // Without a network the text comes during send() itself, before the run loop turns, and no
    // announcement precedes it.
    EXPECT_EQ(texts, std::vector<std::string>{"No network access at the moment. Please try again later."});
    // Covers both attempts: neither the refused login nor the missing network delivered a message.
    EXPECT_TRUE(sink.messages().empty());
}

}  // namespace
