/*
 * Checks the e-mail backup screen from Submit to delivery, including the way back from a mailed
 * link to a restored ledger. The fixture replaces the network status, the mail program and the
 * configuration, so nothing leaves the machine. Without a relay configured, the backup travels as
 * a restore link in a mailto: URL, which the tests catch in launched_, unpack and open again. With
 * a relay it goes as an attachment to an SMTP sink on loopback, and the main run loop has to be
 * turned until the outcome shows.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/app/Suicide.h"
#include "Classes/screens/exchange/EmailBackupViewController.h"
#include "Classes/screens/exchange/URLCommands.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Config.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/services/MailHandler.h"
#include "Platform/services/Reachability.h"
#include "Platform/ui/NavigationController.h"
#include "ledger/exchange/ExchangeTestSupport.h"
#include "support/LoopbackSmtpSink.h"
#include "support/ScreenFixture.h"

namespace {

class EmailBackupViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        svc::Reachability::setStatusForTesting(svc::NetworkStatus::ReachableViaWiFiNetwork);
        svc::MailHandler::setLauncher([this](const std::vector<std::string>& argv) {
            launched_.push_back(argv.back());
            return true;
        });
        useConfig("");
        Suicide::setTerminator([] {});
        URLCommands::resetForTesting();
    }
    // The launcher captures this fixture and has to be dropped before the fixture is destroyed.
    // Pointing the configuration at a file that does not exist clears the relay settings for later
    // tests.
    void TearDown() override {
        svc::Reachability::setStatusForTesting(std::nullopt);
        svc::MailHandler::setLauncher({});
        fnd::Config::setFile(fnd::Files::join(fnd::Files::tempDir(), "no-such.conf"));
        Suicide::resetForTesting();
        ScreenFixture::TearDown();
    }
    // Every call overwrites the same file, so the text passed is the whole configuration and adds
    // nothing to an earlier one.
    static void useConfig(const std::string& text) {
        const std::string file = fnd::Files::join(fnd::Files::tempDir(), "email-backup.conf");
        ASSERT_TRUE(fnd::Files::writeAtomically(file, text));
        fnd::Config::setFile(file);
    }
    void open() { show(ui::NavigationController::withRoot(ScreenCatalogue::open("EmailBackupViewController"))); }
    // The field is cleared first, so a second submit on the same screen does not append to the
    // first address. Segment 0 includes the receipts, 1 leaves them out.
    void submit(const std::string& address, int receiptsSegment) {
        ASSERT_TRUE(d.clearText("emailAddress"));
        if (!address.empty()) {
            ASSERT_TRUE(d.type("emailAddress", address));
        }
        ASSERT_TRUE(d.selectSegment("includeReceiptsSegment", receiptsSegment));
        ASSERT_TRUE(d.tap("Submit"));
    }
    // Receipt photos that do not compress: together well over the mailto: limit.
    static void addLargePhotos() {
        // The fixed seed gives the same bytes on every run. Three photos of 300000 random bytes
        // make 900000, and Base64 turns every 3 bytes into 4 characters: about 1200000, above the
        // limit of 1024000.
        std::mt19937 random(7);
        for (int i = 1; i <= 3; ++i) {
            std::string bytes(300000, '\0');
            for (auto& b : bytes) b = static_cast<char>(random());
            ASSERT_TRUE(fnd::Files::writeAtomically(
                fnd::Files::join(Utilities::theReceiptsDir(), std::to_string(i) + ".jpg"), bytes));
        }
    }
    // curl allocates the result, so it is copied and then released with curl_free. The copy is
    // made from a C string and would end at an escaped NUL.
    static std::string unescaped(const std::string& text) {
        char* out = curl_unescape(text.c_str(), static_cast<int>(text.size()));
        std::string s = out;
        curl_free(out);
        return s;
    }
    // The restore link inside the body of the mailto: URL handed to the mail program.
    static std::string linkInMail(const std::string& mailto) {
        // The body is unescaped before the search because its quotes are escaped in the URL. Both
        // offsets of 6 skip the marker itself: "&body=" and "href=\"" are six characters long.
        const std::string body = unescaped(mailto.substr(mailto.find("&body=") + 6));
        const auto start = body.find("href=\"") + 6;
        return body.substr(start, body.find('"', start) - start);
    }

    std::vector<std::string> launched_;
};

using EmailBackupViewControllerOnPhoneTest = testenv::OnPhone<EmailBackupViewControllerTest>;

TEST_F(EmailBackupViewControllerOnPhoneTest, RestoreLinksDecodeToTheExactContainer) {
    // The sizes cover the empty container and each Base64 remainder: 1 and 250 leave one byte
    // over, 2 leaves two, 3 none. The first byte, 0xfb, starts with the six bits 111110, value 62,
    // which the standard alphabet writes as "+" and a link must not contain.
    for (std::size_t size : {0u, 1u, 2u, 3u, 250u}) {
        SCOPED_TRACE(size);
        fnd::Data container(size);
        for (std::size_t i = 0; i < size; ++i) container[i] = static_cast<std::uint8_t>(0xfb + i * 7);
        const std::string link = EmailBackupViewController::restoreLink(container);
        const auto parts = URLCommands::parse(link);
        EXPECT_EQ(parts.path, "/restoreDatabase");
        // The search starts at the "?" because the slashes before it belong to the address itself.
        EXPECT_EQ(link.find_first_of("+/", link.find('?')), std::string::npos);
        EXPECT_EQ(fnd::Base64::decode(parts.query, fnd::Base64::Alphabet::UrlSafe), container);
    }
}

TEST_F(EmailBackupViewControllerOnPhoneTest, TheMailtoLimitIsInclusive) {
    EXPECT_TRUE(EmailBackupViewController::fitsMailto(std::string(1024000, 'a')));
    EXPECT_FALSE(EmailBackupViewController::fitsMailto(std::string(1024001, 'a')));
}

TEST_F(EmailBackupViewControllerOnPhoneTest, WithoutARelayTheMailAppGetsALinkThatRestoresTheLedger) {
    exec("INSERT INTO Payee (name) VALUES ('From the backup');");
    open();
    submit("ana@example.org", 1);
    ASSERT_EQ(launched_.size(), 1u);
    const std::string& mailto = launched_[0];
    EXPECT_EQ(mailto.rfind("mailto:ana@example.org?subject=Brivane%20Backup%20-%202026-12-13%2012", 0), 0u);
    EXPECT_EQ(d.text("message"), "Your mail app was opened with the backup. Send the mail from there.");

    // Renaming the payee after the backup makes the restore visible. group_concat joins all names,
    // so a restore that merged instead of replacing would show up as well.
    exec("UPDATE Payee SET name = 'Current';");
    // A link holding a NUL character is no command: nothing is asked.
    std::string cut = linkInMail(mailto);
    // The NUL goes right before the "?", where code reading a C string would still see a complete
    // restore path, with no data behind it.
    cut.insert(cut.find('?'), 1, '\0');
    EXPECT_FALSE(URLCommands::openURL(cut));
    EXPECT_EQ(d.alert(), nullptr);
    ASSERT_TRUE(URLCommands::openURL(linkInMail(mailto)));
    ASSERT_TRUE(d.pressAlertButton("Yes"));
    EXPECT_EQ(value("SELECT group_concat(name) FROM Payee;"), "From the backup");
}

TEST_F(EmailBackupViewControllerOnPhoneTest, ReceiptsThatMakeTheLinkTooLongAreRefusedAndTheBackupGoesWithoutThem) {
    addLargePhotos();
    open();
    submit("ana@example.org", 0);
    EXPECT_TRUE(launched_.empty());
    EXPECT_EQ(d.text("message"),
              "Backup data is too big to be sent by email. Please try sending without the receipts, or use the WiFi "
              "option to take backup.");
    submit("ana@example.org", 1);
    EXPECT_EQ(launched_.size(), 1u);
}

TEST_F(EmailBackupViewControllerOnPhoneTest, NoNetworkOrNoAddressStopsBeforeAnythingIsBuilt) {
    open();
    // The address is missing while the network is still up, and the network goes down with an
    // address given, so each message has a single cause.
    submit("", 1);
    EXPECT_EQ(d.text("message"), "Email address required");
    svc::Reachability::setStatusForTesting(svc::NetworkStatus::NotReachable);
    submit("ana@example.org", 1);
    EXPECT_EQ(d.text("message"), "No network access at the moment. Please try later.");
    EXPECT_TRUE(launched_.empty());
}

TEST_F(EmailBackupViewControllerOnPhoneTest, WithARelayTheContainerIsAttachedAndSentIsToldOnlyWhenItWas) {
    struct Case {
        const char* name;
        bool acceptsLogin;
        const char* message;
    };
    for (const Case& c :
         {Case{"relay accepts", true, "Email backup: sent"}, Case{"relay refuses", false, "Email backup: failed"}}) {
        SCOPED_TRACE(c.name);
        // The sink takes the login only with its own password, while the configuration below sends
        // "pw" both times; "other" therefore makes it refuse. It has to exist before the
        // configuration is written, because its port goes into it.
        testenv::LoopbackSmtpSink sink({true, "relay", c.acceptsLogin ? "pw" : "other"});
        useConfig(
            "MAIL_RELAY_HOST = 127.0.0.1\nMAIL_RELAY_TLS = none\nMAIL_RELAY_PORT = " + std::to_string(sink.port()) +
            "\nMAIL_RELAY_ACCOUNT = relay\nMAIL_RELAY_PASSWORD = pw\nMAIL_SENDER = app@brivane.test\n");
        open();
        submit("ana@example.org", 1);
        EXPECT_EQ(d.text("message"), "Sending ..");
        // The result reaches the screen through the main run loop, which nobody else turns here.
        // After 1000 turns of 10 ms, about 10 seconds, the loop gives up and the check below fails
        // on the old text.
        for (int i = 0; i < 1000 && d.text("message") == "Sending .."; ++i) {
            fnd::RunLoop::main().runUntilIdle();
            ::usleep(10000);
        }
        EXPECT_EQ(d.text("message"), c.message);
        EXPECT_TRUE(launched_.empty());
        if (c.acceptsLogin) {
            ASSERT_EQ(sink.messages().size(), 1u);
            const std::string data = sink.messages()[0].data;
            EXPECT_NE(data.find("Brivane.bv"), std::string::npos);
            EXPECT_NE(data.find("application/brivane"), std::string::npos);
        }
    }
}

}  // namespace
