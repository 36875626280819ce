/*
 * Sends the support report to a mail sink and a web service that both run on the loopback
 * interface, then checks what arrived there and what the screen says. SetUp points the app at the
 * two through environment variables and forces the network status to reachable. Sending finishes
 * in the background, so tests wait for the status text or the first service request before they
 * look at results. A successful send turns logging off and tells the support service; a failed one
 * does neither.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/home/SupportViewController.h"
#include "Platform/foundation/Files.h"
#include "Platform/services/Reachability.h"
#include "Platform/ui/NavigationController.h"
#include "services/MimeReader.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackSmtpSink.h"
#include "support/ScreenFixture.h"

namespace {

// Given both to the sink as the login it accepts and to the app as the login it uses, so the two
// agree unless a test changes one of them.
constexpr const char* kRelayAccount = "relay@brivane.test";
constexpr const char* kRelayPassword = "R3lay-pw!";

class SupportViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // The sink and the service are members, built before SetUp runs, so the port and the base
        // address are already known here.
        const std::pair<const char*, std::string> settings[] = {
            {"BRIVANE_MAIL_RELAY_HOST", "127.0.0.1"},
            {"BRIVANE_MAIL_RELAY_PORT", std::to_string(sink_.port())},
            {"BRIVANE_MAIL_RELAY_TLS", "none"},
            {"BRIVANE_MAIL_RELAY_ACCOUNT", kRelayAccount},
            {"BRIVANE_MAIL_RELAY_PASSWORD", kRelayPassword},
            {"BRIVANE_MAIL_SENDER", kRelayAccount},
            {"BRIVANE_MAIL_RELAY_TIMEOUT", "10"},
            {"BRIVANE_SUPPORT_ADDRESS", "help@brivane.test"},
            {"BRIVANE_SUPPORT_SENDER", "reports@brivane.test"},
            {"BRIVANE_SUPPORT_SERVICE_URL", service_.baseUrl() + "/"},
        };
        for (const auto& [name, value] : settings) {
            ::setenv(name, value.c_str(), 1);
            // Remembered so that TearDown removes exactly the variables set here.
            names_.push_back(name);
        }
        svc::Reachability::setStatusForTesting(svc::NetworkStatus::ReachableViaWiFiNetwork);
        // The lock password is planted so that a test can search the outgoing mail for it.
        exec("UPDATE Settings SET password = 'lock-secret-7', email = 'ana@example.org';");
    }
    void TearDown() override {
        svc::Reachability::setStatusForTesting(std::nullopt);
        for (const auto& name : names_) ::unsetenv(name.c_str());
        ScreenFixture::TearDown();
    }
    void open() {
        support = ScreenCatalogue::open<SupportViewController>("SupportViewController");
        show(ui::NavigationController::withRoot(support));
    }
    // Waits for the relay's answer to reach the screen.
    std::string statusAfterSending() {
        // Drains the queue on each pass, because the answer reaches the label through it. Up to
        // 1000 passes of 10 ms give about ten seconds; after that the "Sending" text itself is
        // returned and the caller's comparison fails.
        for (int i = 0; i < 1000 && d.text("emailWarning") == "Sending debug logs.."; ++i) {
            d.drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return d.text("emailWarning");
    }
    // Waits up to 300 times 10 ms, about three seconds, for the first request, as the service is
    // told separately from the mail. The list may still be empty, so callers check its size.
    std::vector<testenv::LoopbackHttpServer::Request> serviceRequests() {
        for (int i = 0; i < 300 && service_.requests().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return service_.requests();
    }

    testenv::LoopbackSmtpSink sink_{{.offerAuth = true, .user = kRelayAccount, .password = kRelayPassword}};
    testenv::LoopbackHttpServer service_{[](const auto&) { return testenv::LoopbackHttpServer::Reply{200, "ok"}; }};
    std::vector<std::string> names_;
    std::shared_ptr<SupportViewController> support;
};

using SupportViewControllerOnPhoneTest = testenv::OnPhone<SupportViewControllerTest>;

TEST_F(SupportViewControllerOnPhoneTest, TheReportGoesFromTheFixedSenderWithThePersonInReplyTo) {
    // Set before the screen opens, since the switch takes its first position from the flag.
    exec("UPDATE Settings SET debugFlag = 1;");
    // The log line and the note typed below both contain markup characters, so the escaping of
    // each can be checked in the mail.
    ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::documentsPath("verbose.log"), "step <1> & 'two'\n"));
    open();
    EXPECT_TRUE(d.find<ui::Switch>("debugOnOff")->isOn());
    EXPECT_EQ(d.text("emailAddress"), "ana@example.org");
    EXPECT_TRUE(d.clearText("emailAddress"));
    EXPECT_TRUE(d.type("emailAddress", "o'brien+x@example.org"));
    EXPECT_TRUE(d.type("notes", "It's <b>broken</b> & <script>x</script>"));
    EXPECT_TRUE(d.tap("Email Logs and Data"));
    EXPECT_EQ(statusAfterSending(), "Logs mailed successfully");

    const auto messages = sink_.messages();
    // Fatal when it fails, because messages[0] is read right after.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].recipients, std::vector<std::string>{"help@brivane.test"});
    EXPECT_EQ(messages[0].authUser, kRelayAccount);
    const auto mail = testenv::readMime(messages[0].data);
    // The person's address belongs in Reply-To, while From keeps the configured sender whatever
    // was typed on the screen.
    EXPECT_NE(mail.header("from").find("reports@brivane.test"), std::string::npos);
    EXPECT_NE(mail.header("reply-to").find("o'brien+x@example.org"), std::string::npos);
    EXPECT_EQ(mail.decodedHeader("subject"), "Brivane Debug Log from " + DbSync::getDeviceID());
    // A multipart mail carries the report in its last part; a simple one has no parts and keeps it
    // in its own body.
    const std::string body = mail.parts.empty() ? mail.body : mail.parts.back().body;
    EXPECT_NE(body.find("It&#39;s &lt;b&gt;broken&lt;/b&gt; &amp; &lt;script&gt;x&lt;/script&gt;"), std::string::npos);
    EXPECT_EQ(body.find("<script>"), std::string::npos);
    EXPECT_NE(body.find("<pre>step &lt;1&gt; &amp; &#39;two&#39;"), std::string::npos);
    EXPECT_NE(body.find("</pre>"), std::string::npos);
    EXPECT_NE(body.find("Tap this URL [] to restore: <a href=\"tiramobv://localhost/restoreDatabase?"),
              std::string::npos);
    // Searches the raw message, headers included, for the lock password stored in SetUp.
    EXPECT_EQ(messages[0].data.find("lock-secret-7"), std::string::npos);

    // Sent: logging goes off, and the support service hears the address, percent-encoded.
    EXPECT_FALSE(d.find<ui::Switch>("debugOnOff")->isOn());
    EXPECT_EQ(BVAppSettings::getDebugFlag(), 0);
    const auto requests = serviceRequests();
    ASSERT_EQ(requests.size(), 1u);
    // The plus sign has to be encoded, because a bare one in a query is commonly read as a space.
    EXPECT_EQ(requests[0].target, "/supportEmail?addr=o%27brien%2Bx@example.org");
}

TEST_F(SupportViewControllerOnPhoneTest, AnAddressThatCouldAddAHeaderIsNeverSent) {
    open();
    // A line break would start a new header line and a comma would add a second recipient, so both
    // are refused along with an empty address and one without a domain.
    struct Case {
        const char* name;
        const char* address;
    } const cases[] = {{"line break", "ana@example.org\r\nBcc: all@evil.test"},
                       {"empty", ""},
                       {"no domain", "ana"},
                       {"two addresses", "ana@example.org, all@evil.test"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the whole text at once, so the line break gets into the field without passing
        // through the keyboard path.
        d.find<ui::TextField>("emailAddress")->setText(c.address);
        EXPECT_TRUE(d.tap("Email Logs and Data"));
        EXPECT_EQ(statusAfterSending(), "Logs couldn't be mailed.");
    }
    // Checked once after the loop: not one of the addresses may have led to a mail or to a call to
    // the service.
    EXPECT_TRUE(sink_.messages().empty());
    EXPECT_TRUE(service_.requests().empty());
}

// The password is replaced after SetUp, so the sink turns the login down. TearDown removes
// variables by name and so clears the replaced value as well.
TEST_F(SupportViewControllerOnPhoneTest, AFailedSendKeepsLoggingOn) {
    ::setenv("BRIVANE_MAIL_RELAY_PASSWORD", "wrong", 1);
    exec("UPDATE Settings SET debugFlag = 1;");
    open();
    EXPECT_TRUE(d.tap("Email Logs and Data"));
    EXPECT_EQ(statusAfterSending(), "Logs couldn't be mailed.");
    // The switch and the stored flag are both checked, since a send that succeeds turns both off.
    EXPECT_TRUE(d.find<ui::Switch>("debugOnOff")->isOn());
    EXPECT_EQ(BVAppSettings::getDebugFlag(), 1);
    EXPECT_TRUE(service_.requests().empty());
}

TEST_F(SupportViewControllerOnPhoneTest, WithoutNetworkNothingIsBuiltOrSent) {
    svc::Reachability::setStatusForTesting(svc::NetworkStatus::NotReachable);
    open();
    EXPECT_TRUE(d.tap("Email Logs and Data"));
    EXPECT_EQ(d.text("emailWarning"), "No network access at the moment. Please try again later.");
    // Runs whatever is still queued first, so that a send started by the tap would have its chance
    // to show up in the sink.
    d.drain();
    EXPECT_TRUE(sink_.messages().empty());
}

TEST_F(SupportViewControllerOnPhoneTest, TheSwitchStartsAnEmptyVerboseLog) {
    const std::string log = fnd::Files::documentsPath("verbose.log");
    ASSERT_TRUE(fnd::Files::writeAtomically(log, "old lines\n"));
    open();
    // Descriptor 2 is copied before the switch goes on and put back right after, so later test
    // output reaches the original stderr whatever the switch did with it.
    const int savedStderr = ::dup(2);
    EXPECT_TRUE(d.setSwitch("debugOnOff", true));
    ::dup2(savedStderr, 2);
    ::close(savedStderr);
    EXPECT_EQ(BVAppSettings::getDebugFlag(), 1);
    // A log that cannot be read counts as "?", which contains no old lines either; the check is
    // about the old text being gone.
    EXPECT_EQ(fnd::Files::read(log).value_or("?").find("old lines"), std::string::npos);
    EXPECT_TRUE(d.setSwitch("debugOnOff", false));
    EXPECT_EQ(BVAppSettings::getDebugFlag(), 0);
}

TEST_F(SupportViewControllerOnPhoneTest, ALineFeedEndsTheDescription) {
    open();
    EXPECT_TRUE(d.type("notes", "Crashes"));
    auto notes = d.find<ui::TextView>("notes");
    // The line feed acts as the end of input: it is refused, the text stays as typed and editing
    // stops.
    EXPECT_FALSE(notes->insertText("\n"));
    EXPECT_EQ(notes->text(), "Crashes");
    EXPECT_FALSE(notes->isEditing());
}

}  // namespace
