/*
 * Sends mail through svc::SmtpClient to a relay on loopback, or to a port where nothing listens,
 * and checks both the result and what the relay saw. report() and sinkSettings() give a message
 * and settings that work together, and the tests spoil or replace single values of them. What the
 * sink received is parsed by testenv::readMime() and compared with the message sent. The last
 * tests cover the log and the settings read from a configuration file; tests that set such a file
 * point the process-wide configuration at a missing one when they finish.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Config.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/services/SmtpClient.h"
#include "services/MimeReader.h"
#include "support/LoopbackSmtpSink.h"

namespace {

constexpr const char* kAccount = "relay@brivane.test";
// The log test searches for this text, so it should stay unlike anything an ordinary log line
// contains.
constexpr const char* kPassword = "Pa55-w0rd!x";

svc::SmtpSettings sinkSettings(int port) {
    svc::SmtpSettings s;
    s.host = "127.0.0.1";
    s.port = port;
    // Works only because the host is loopback: for a relay elsewhere, sending without TLS must be
    // refused, as a test below checks.
    s.security = svc::SmtpSettings::Security::None;
    s.account = kAccount;
    s.password = kPassword;
    s.sender = kAccount;
    s.timeoutSeconds = 10;
    return s;
}

// Leaves the sender of the message empty; the From header is expected to come from the settings.
// The line breaks, umlauts and binary bytes are there to show any change on the way.
svc::MailMessage report() {
    svc::MailMessage m;
    m.to = {{"ana@example.org", "Ana"}};
    m.subject = "Brivane Report, 1. März – 31. März 2026";
    m.plainBody = "Report enclosed.\nZweite Zeile: äöü";
    m.htmlBody = "<p>Report enclosed.</p>";
    // The image holds CR LF, a dot and CR LF, the sequence that ends a message in SMTP. Sent
    // without encoding, it would cut the mail off there. Its length, 9, is given because of the
    // zero byte.
    m.attachments = {{"Report.csv", "text/csv", {}, "date,amount\n2026-03-01,12.50\n"},
                     {"Beleg März.jpg", "image/jpeg", {}, std::string("\xff\xd8\xff\x00\r\n.\r\n", 9)}};
    return m;
}

// A port on loopback where nothing listens.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The braces leave the port at 0, which asks the system to pick a free one; getsockname then
    // tells which it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    // The address holds the port in network byte order, while the settings take a plain number.
    return ntohs(addr.sin_port);
}

// With position 0, rfind matches only at the start, so a verb inside an argument does not count.
// Case must match.
bool anyCommandStartsWith(const testenv::LoopbackSmtpSink& sink, const std::string& verb) {
    for (const auto& c : sink.commands())
        if (c.rfind(verb, 0) == 0) return true;
    return false;
}

TEST(SmtpClient, AMessageWithAttachmentsReachesTheRelayWithItsPartsAndTypes) {
    testenv::LoopbackSmtpSink sink({true, kAccount, kPassword});
    const auto result = svc::SmtpClient::send(report(), sinkSettings(sink.port()));
    ASSERT_TRUE(result.sent) << result.error;
    EXPECT_TRUE(result.error.empty());

    const auto messages = sink.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].authUser, kAccount);
    EXPECT_EQ(messages[0].authPassword, kPassword);
    EXPECT_EQ(messages[0].mailFrom, kAccount);
    // The envelope holds the bare address; the display name "Ana" belongs to the header alone.
    EXPECT_EQ(messages[0].recipients, std::vector<std::string>{"ana@example.org"});

    const auto mail = testenv::readMime(messages[0].data);
    EXPECT_EQ(mail.decodedHeader("Subject"), "Brivane Report, 1. März – 31. März 2026");
    EXPECT_EQ(mail.header("From"), kAccount);
    ASSERT_EQ(mail.mediaType(), "multipart/mixed");
    ASSERT_EQ(mail.parts.size(), 3u);
    ASSERT_EQ(mail.parts[0].parts.size(), 2u);
    // The bare LF of the text body arrives as CR LF.
    EXPECT_EQ(mail.parts[0].parts[0].body, "Report enclosed.\r\nZweite Zeile: äöü");
    EXPECT_EQ(mail.parts[0].parts[1].body, "<p>Report enclosed.</p>");
    EXPECT_EQ(mail.parts[1].mediaType(), "text/csv");
    EXPECT_EQ(mail.parts[1].parameter("content-disposition", "filename"), "Report.csv");
    // Attachments must not change at all: the bare LFs of the CSV text stay, unlike those of the
    // body above.
    EXPECT_EQ(mail.parts[1].body, report().attachments[0].bytes);
    EXPECT_EQ(mail.parts[2].mediaType(), "image/jpeg");
    EXPECT_EQ(mail.parts[2].parameter("content-disposition", "filename"), "Beleg März.jpg");
    EXPECT_EQ(mail.parts[2].body, report().attachments[1].bytes);
}

// One sink serves all the cases and its command list is checked once at the end, so a single
// command from any refused message fails the test.
TEST(SmtpClient, ARefusedMessageOrRelayNeverReachesTheNetwork) {
    testenv::LoopbackSmtpSink sink({true, kAccount, kPassword});
    struct Case {
        const char* name;
        void (*spoil)(svc::MailMessage&, svc::SmtpSettings&);
    };
    // Each case spoils either the message or the settings and leaves the other valid, so the
    // refusal has one possible cause. The recipient case tries to slip in an SMTP command, not
    // just a header.
    const Case cases[] = {
        {"header injection in the subject",
         [](svc::MailMessage& m, svc::SmtpSettings&) { m.subject = "Hi\r\nBcc: everyone@example.org"; }},
        {"header injection in a recipient",
         [](svc::MailMessage& m, svc::SmtpSettings&) { m.to[0].address = "ana@example.org>\r\nRCPT TO:<x@y.z"; }},
        {"no relay set up", [](svc::MailMessage&, svc::SmtpSettings& s) { s.host.clear(); }},
        {"plain text to a relay off this computer",
         [](svc::MailMessage&, svc::SmtpSettings& s) { s.host = "smtp.example.org"; }},
        {"a host that is part of a URL", [](svc::MailMessage&, svc::SmtpSettings& s) { s.host = "127.0.0.1/x?"; }},
        {"no sender", [](svc::MailMessage&, svc::SmtpSettings& s) { s.sender.clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc::MailMessage message = report();
        svc::SmtpSettings settings = sinkSettings(sink.port());
        c.spoil(message, settings);
        const auto result = svc::SmtpClient::send(message, settings);
        EXPECT_FALSE(result.sent);
        EXPECT_FALSE(result.error.empty());
    }
    EXPECT_TRUE(sink.commands().empty());
}

// The client asks for STARTTLS and the sink has none, so sending must stop before the login and
// the envelope. Otherwise the password and the mail would cross the connection in plain text. Only
// AUTH and MAIL are ruled out, since a greeting has to come first to learn what the relay offers.
TEST(SmtpClient, TlsIsRequiredUnlessTheSettingsSayOtherwise) {
    testenv::LoopbackSmtpSink sink({true, kAccount, kPassword});  // offers no STARTTLS
    svc::SmtpSettings settings = sinkSettings(sink.port());
    settings.security = svc::SmtpSettings::Security::StartTls;
    const auto result = svc::SmtpClient::send(report(), settings);
    EXPECT_FALSE(result.sent);
    EXPECT_NE(result.transportError, 0);
    EXPECT_FALSE(anyCommandStartsWith(sink, "AUTH"));
    EXPECT_FALSE(anyCommandStartsWith(sink, "MAIL"));
    EXPECT_TRUE(sink.messages().empty());
}

TEST(SmtpClient, AnUnreachableRelayIsReportedAsAFailureOnTheMainRunLoop) {
    fnd::RunLoop::main().reset();
    // Makes the test's thread the main one, so that the callback can run in the loop below and the
    // check inside it holds.
    fnd::RunLoop::main().adoptCurrentThread();
    const std::string file = fnd::Files::join(fnd::Files::tempDir(), "mail.conf");
    // sendAsync() is given no settings, so the relay has to be described in a configuration file.
    ASSERT_TRUE(fnd::Files::writeAtomically(file,
                                            "MAIL_RELAY_HOST = 127.0.0.1\nMAIL_RELAY_TLS = none\n"
                                            "MAIL_RELAY_PORT = " +
                                                std::to_string(closedPort()) + "\nMAIL_SENDER = " + kAccount + "\n"));
    fnd::Config::setFile(file);

    std::optional<svc::SmtpResult> answer;
    svc::SmtpClient::sendAsync(report(), [&](const svc::SmtpResult& r) {
        EXPECT_TRUE(fnd::RunLoop::main().isMainThread());
        answer = r;
    });
    // Waits in rounds of 10 ms, 1000 at most, so a missing answer fails the test after about ten
    // seconds of sleep instead of hanging it.
    for (int i = 0; i < 1000 && !answer; ++i) {
        fnd::RunLoop::main().runUntilIdle();
        if (!answer) ::usleep(10000);
    }
    // Stands before the assertion on purpose: a failed ASSERT leaves the function, and later tests
    // would then read this relay from the configuration.
    fnd::Config::setFile(fnd::Files::join(fnd::Files::tempDir(), "no-such.conf"));
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->sent);
    EXPECT_NE(answer->transportError, 0);
    EXPECT_FALSE(answer->error.empty());
}

TEST(SmtpClient, ThePasswordNeverReachesTheLog) {
    // The sink expects another password than the one sent, which brings about the refusal with
    // reply 535.
    testenv::LoopbackSmtpSink sink({true, kAccount, "the relay's real password"});
    // The form AUTH PLAIN sends: NUL, account, NUL, password. Each NUL is built with a length of
    // 1, because the literal alone would give an empty string.
    const std::string plainAuth = std::string("\0", 1) + kAccount + std::string("\0", 1) + kPassword;
    testing::internal::CaptureStderr();
    const auto refused = svc::SmtpClient::send(report(), sinkSettings(sink.port()));
    svc::SmtpSettings unreachable = sinkSettings(closedPort());
    const auto unanswered = svc::SmtpClient::send(report(), unreachable);
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(refused.sent);
    EXPECT_EQ(refused.replyCode, 535);
    EXPECT_FALSE(unanswered.sent);
    // Without this check an empty log would pass the search below and prove nothing.
    EXPECT_FALSE(log.empty());
    // The password is looked for as it is, inside the Base64 of AUTH PLAIN, and in Base64 by
    // itself, as AUTH LOGIN sends it.
    for (const std::string& secret :
         {std::string(kPassword), fnd::Base64::encode(plainAuth), fnd::Base64::encode(std::string(kPassword))}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << log;
        EXPECT_EQ(refused.error.find(secret), std::string::npos);
    }
}

TEST(SmtpClient, RelaySettingsComeFromTheConfigurationWithNoBuiltInSecret) {
    struct Case {
        const char* name;
        const char* file;
        svc::SmtpSettings expected;
    };
    using Security = svc::SmtpSettings::Security;
    // The expected values stand in the order host, port, security, account, password, sender,
    // time-out. The default port follows the TLS setting: 587, 465 for implicit, 25 for none.
    // Without MAIL_SENDER the account is the sender, and 99999, beyond the highest port 65535,
    // gives 587 again.
    const Case cases[] = {
        {"nothing set: mail is off", "", {"", 587, Security::StartTls, "", "", "", 60}},
        {"STARTTLS on 587 by default",
         "MAIL_RELAY_HOST = mail.example.org\nMAIL_RELAY_ACCOUNT = a@example.org\nMAIL_RELAY_PASSWORD = pw\n",
         {"mail.example.org", 587, Security::StartTls, "a@example.org", "pw", "a@example.org", 60}},
        {"implicit TLS on 465",
         "MAIL_RELAY_HOST = h\nMAIL_RELAY_TLS = implicit\nMAIL_SENDER = s@example.org\nMAIL_RELAY_TIMEOUT = 5\n",
         {"h", 465, Security::ImplicitTls, "", "", "s@example.org", 5}},
        {"plain SMTP on 25", "MAIL_RELAY_TLS = none\n", {"", 25, Security::None, "", "", "", 60}},
        {"an unknown TLS value still requires TLS",
         "MAIL_RELAY_TLS = off\nMAIL_RELAY_PORT = 2525\n",
         {"", 2525, Security::StartTls, "", "", "", 60}},
        {"a bad port falls back", "MAIL_RELAY_PORT = 99999\n", {"", 587, Security::StartTls, "", "", "", 60}},
    };
    const std::string file = fnd::Files::join(fnd::Files::tempDir(), "mail.conf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file is rewritten for each case and then set again before the settings are
        // read.
        ASSERT_TRUE(fnd::Files::writeAtomically(file, c.file));
        fnd::Config::setFile(file);
        const auto s = svc::SmtpSettings::fromConfig();
        EXPECT_EQ(s.host, c.expected.host);
        EXPECT_EQ(s.port, c.expected.port);
        EXPECT_EQ(s.security, c.expected.security);
        EXPECT_EQ(s.account, c.expected.account);
        EXPECT_EQ(s.password, c.expected.password);
        EXPECT_EQ(s.sender, c.expected.sender);
        EXPECT_EQ(s.timeoutSeconds, c.expected.timeoutSeconds);
    }
    fnd::Config::setFile(fnd::Files::join(fnd::Files::tempDir(), "no-such.conf"));
}

}  // namespace
