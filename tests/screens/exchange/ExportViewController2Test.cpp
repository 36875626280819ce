// The export screen on every device kind over the report ledger: its defaults and choices, Submit's
// checks, the Wi-Fi delivery with and without receipts, and the mail deliveries to an SMTP sink on
// loopback (the relay, and the mail program's message) or through a mailto: link.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/ZipReader.h"
#include "Classes/screens/exchange/ExportViewController2.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Config.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/services/MailHandler.h"
#include "Platform/services/Reachability.h"
#include "Platform/ui/NavigationController.h"
#include "ledger/exchange/ExchangeTestSupport.h"
#include "ledger/exchange/ReportLedger.h"
#include "services/MimeReader.h"
#include "support/LoopbackSmtpSink.h"
#include "support/ScreenFixture.h"
#include "support/SilentPeer.h"

namespace {

using namespace std::chrono_literals;

// Runs its TEST_P cases once per device kind; the phone alias below serves the tests where the
// kind makes no difference. Tests that call open() share the screen through screen_, while those
// that call openPushed() leave it null so that the screen can go away during the test.
class ExportViewController2Test : public testenv::ScreenFixture {
protected:
    // The ledger and the e-mail address are in place before a screen is opened, since a fresh
    // screen already shows the stored address. WIFI_ADDRESS makes the screen publish on loopback,
    // where the tests can fetch the files.
    void SetUp() override {
        ScreenFixture::SetUp();
        testenv::fillReportLedger();
        BVAppSettings::updateEmail("ana@example.org");
        svc::Reachability::setStatusForTesting(svc::NetworkStatus::ReachableViaWiFiNetwork);
        svc::MailHandler::setLauncher([this](const std::vector<std::string>& argv) {
            launched_.push_back(argv.back());
            return true;
        });
        useConfig("WIFI_ADDRESS = 127.0.0.1\n");
    }
    void TearDown() override {
        // Work still queued may use the screen, the web root or the launcher, so it has to finish
        // before any of them is taken away. The launcher also captures this fixture and must not
        // outlive it.
        if (screen_) screen_->operationQueue().waitUntilAllOperationsAreFinished();
        screen_.reset();
        Utilities::stopHTTPServer();
        svc::Reachability::setStatusForTesting(std::nullopt);
        svc::MailHandler::setLauncher({});
        fnd::Config::setFile(fnd::Files::join(fnd::Files::tempDir(), "no-such.conf"));
        ScreenFixture::TearDown();
    }
    static void useConfig(const std::string& text) {
        const std::string file = fnd::Files::join(fnd::Files::tempDir(), "export.conf");
        ASSERT_TRUE(fnd::Files::writeAtomically(file, text));
        fnd::Config::setFile(file);
    }
    // Account and password are always the same here. Whether the login succeeds is decided by the
    // password the sink was built with.
    static std::string relayConfig(const testenv::LoopbackSmtpSink& sink) {
        return "WIFI_ADDRESS = 127.0.0.1\nMAIL_RELAY_HOST = 127.0.0.1\nMAIL_RELAY_TLS = none\nMAIL_RELAY_PORT = " +
               std::to_string(sink.port()) +
               "\nMAIL_RELAY_ACCOUNT = relay\nMAIL_RELAY_PASSWORD = pw\nMAIL_SENDER = app@brivane.test\n";
    }
    void open() {
        // Fixture and navigation both hold this screen, so tests can read its fields after it left
        // the display. It would never count as gone, which is why the tests about leaving use
        // openPushed().
        screen_ = ScreenCatalogue::open<ExportViewController2>("ExportViewController2");
        show(ui::NavigationController::withRoot(screen_));
        // December 2026 as the tests' ledger has it.
        screen_->reportStartDate = Utilities::getLocaleMediumDateFromDate("2026-12-01");
        screen_->reportEndDate = Utilities::getLocaleMediumDateFromDate("2026-12-31");
    }
    // Submit, and the main thread's turns until the status line leaves `whileShown`.
    void submitAndWait(const std::string& whileShown = "Preparing data for export..") {
        ASSERT_TRUE(d.tap("submitButton"));
        // Waiting takes two steps. The queue prepares the export off the main thread; its results,
        // and those of a mail sent afterwards, show only once the main run loop is turned.
        // "Sending .." counts as unfinished too. After 3000 turns of 10 ms, about 30 seconds, the
        // helper returns without failing, and the caller's check of the status line reports it.
        screen_->operationQueue().waitUntilAllOperationsAreFinished();
        for (int i = 0; i < 3000 && (d.text("statusOut") == whileShown || d.text("statusOut") == "Sending .."); ++i) {
            fnd::RunLoop::main().runUntilIdle();
            ::usleep(10000);
        }
    }
    // The screen pushed over another, as the menu opens it; the navigation holds it alone.
    std::weak_ptr<ExportViewController2> openPushed() {
        auto before = std::make_shared<ui::ViewController>();
        before->setTitle("Reports");
        show(ui::NavigationController::withRoot(before));
        auto screen = ScreenCatalogue::open<ExportViewController2>("ExportViewController2");
        before->navigationController()->pushViewController(screen, false);
        d.drain();
        screen->reportStartDate = Utilities::getLocaleMediumDateFromDate("2026-12-01");
        screen->reportEndDate = Utilities::getLocaleMediumDateFromDate("2026-12-31");
        // Returned as a weak_ptr: the local shared_ptr ends here and leaves the navigation as the
        // owner. A caller that kept a strong pointer would make the check in leave() fail.
        return screen;
    }
    // Back from the screen: it goes at once, the main thread waits for nothing it started.
    void leave(const std::weak_ptr<ExportViewController2>& screen) {
        ASSERT_TRUE(d.back());
        d.drain();
        // A weak_ptr expires when the last owner lets go, so an export or mail callback that still
        // held the screen strongly would be caught here.
        EXPECT_TRUE(screen.expired()) << "the screen is gone while its export still waits";
        EXPECT_EQ(d.title(), "Reports");
    }
    static std::string inWebRoot(const std::string& name) { return fnd::Files::join(Utilities::getWWWRoot(), name); }

    // Stays null in tests that use openPushed() or open a screen of their own, hence the check in
    // TearDown.
    std::shared_ptr<ExportViewController2> screen_;
    std::vector<std::string> launched_;
};

using ExportViewController2OnPhoneTest = testenv::OnPhone<ExportViewController2Test>;

TEST_P(ExportViewController2Test, AFreshScreenShowsTheDefaults) {
    // Not opened through open(), which sets the date range itself and would hide the default one.
    auto fresh = ScreenCatalogue::open<ExportViewController2>("ExportViewController2");
    show(ui::NavigationController::withRoot(fresh));
    // By default the format is 1, a PDF by mail or HTML over Wi-Fi, with the receipts left out (1)
    // and delivery by e-mail (0). CSV is format 0.
    EXPECT_EQ(d.find<ui::SegmentedControl>("formatSelector")->selectedSegmentIndex(), 1);
    EXPECT_EQ(d.find<ui::SegmentedControl>("includeReceipts")->selectedSegmentIndex(), 1);
    EXPECT_EQ(d.find<ui::SegmentedControl>("modeSelector")->selectedSegmentIndex(), 0);
    EXPECT_EQ(fresh->reportStartDate, Utilities::getLocaleMediumDateFromDate("2026-12-01"));
    EXPECT_EQ(fresh->reportEndDate, Utilities::getLocaleMediumDateFromDate("2026-12-31"));
    for (const char* shown : {"Default", "All", "ana@example.org", "Start Date", "Include Receipts"})
        EXPECT_TRUE(d.exists(shown)) << shown;
    EXPECT_EQ(d.table()->numberOfRowsInSection(0), 4);
    ASSERT_TRUE(d.selectSegment("modeSelector", 1));
    EXPECT_EQ(d.table()->numberOfRowsInSection(0), 3);
    EXPECT_TRUE(d.text("wifiMessage").starts_with("Warning: Please make sure"));
}

TEST_F(ExportViewController2OnPhoneTest, ChoicesKeepTheRangeInOrderAndResetTheFilters) {
    open();
    const auto day = [](const char* date) { return fnd::Value(*Utilities::getNSDateFromSQLiteDate(date)); };
    // The start moves past the end of 2026-12-31, so the end follows it to 2027-01-05. Below, the
    // end goes back to 2026-11-02, before that start, and pulls the start along. The date chosen
    // last wins and the range is never reversed.
    screen_->childControllerDone(*screen_, false, "StartDate", day("2027-01-05"), {});
    EXPECT_EQ(screen_->reportEndDate, screen_->reportStartDate);
    screen_->childControllerDone(*screen_, false, "EndDate", day("2026-11-02"), {});
    EXPECT_EQ(screen_->reportStartDate, Utilities::getLocaleMediumDateFromDate("2026-11-02"));
    screen_->childControllerDone(*screen_, false, "EndDate", {}, {});  // cancelled: no change
    EXPECT_EQ(screen_->reportEndDate, Utilities::getLocaleMediumDateFromDate("2026-11-02"));

    // A filter belongs to the report type it was chosen under. Going from type 2 to 1 drops payee
    // 1, "Joe", back to key 0 and "All"; the account below is dropped the same way on going to
    // type 3.
    screen_->childControllerDone(*screen_, false, "ReportType", fnd::Value(2), {});
    screen_->childControllerDone(*screen_, false, "Payee", fnd::Value(1), "Joe");
    EXPECT_EQ(screen_->payeeName, "Joe");
    EXPECT_TRUE(d.exists("Joe"));
    screen_->childControllerDone(*screen_, false, "ReportType", fnd::Value(1), {});
    EXPECT_EQ(screen_->payeeKey, 0);
    EXPECT_EQ(screen_->payeeName, "All");
    screen_->childControllerDone(*screen_, false, "PayFrom", fnd::Value(2), "Savings");
    screen_->childControllerDone(*screen_, false, "ReportType", fnd::Value(3), {});
    EXPECT_EQ(screen_->accountKey, 0);
    EXPECT_EQ(screen_->accountName, "All");
    // Key 0 stands for no filter, so the empty name that comes with it is shown as "All".
    screen_->childControllerDone(*screen_, false, "Payee", fnd::Value(0), "");
    EXPECT_EQ(screen_->payeeName, "All");
}

TEST_P(ExportViewController2Test, TheTapAreasOpenTheirPickers) {
    open();
    const struct {
        const char* area;
        const char* shown;
    } cases[] = {{"startDateArea", "Report Start Date"},
                 {"reportTypeArea", "Bills"},
                 {"reportFilterArea", "Budget vs. Expenses"},
                 {"mailerArea", "External SMTP Server"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area);
        ASSERT_TRUE(d.tap(c.area));
        EXPECT_TRUE(d.exists(c.shown));
        // Pickers close differently by device: on a tablet by a tap outside, elsewhere by going
        // back or, where that is not possible, by "Cancel". Each must be closed before the next
        // area can be tapped.
        if (kind() == ui::DeviceKind::Tablet) {
            ASSERT_TRUE(d.tapOutside());
        } else {
            ASSERT_TRUE(d.back() || d.tap("Cancel"));
        }
    }
    ASSERT_TRUE(d.tap("mailerArea"));
    // Choosing a row is enough: it sets the mailer type and brings the form back, with no separate
    // confirmation.
    ASSERT_TRUE(d.selectRow("External SMTP Server"));
    EXPECT_EQ(screen_->mailerType, 1);
    EXPECT_TRUE(d.exists("submitButton"));
}

TEST_F(ExportViewController2OnPhoneTest, MailWithoutAnAddressBuildsNothing) {
    open();
    screen_->emailAddress = "";
    ASSERT_TRUE(d.tap("submitButton"));
    EXPECT_EQ(d.text("statusOut"), "Email address required");
    // Queue and run loop are given their turn after the refusal. An export started in spite of it
    // would launch the mail program or overwrite the status line, and both are checked afterwards.
    screen_->operationQueue().waitUntilAllOperationsAreFinished();
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(launched_.empty());
    EXPECT_EQ(d.text("statusOut"), "Email address required");
}

// Over Wi-Fi the report lies in the web root behind the address shown; the receipts' zip goes along
// only when chosen, and a new export replaces everything the last one published.
TEST_F(ExportViewController2OnPhoneTest, WifiPublishesTheReportWithAndWithoutReceipts) {
    open();
    ASSERT_TRUE(d.selectSegment("modeSelector", 1));
    ASSERT_TRUE(d.selectSegment("formatSelector", 0));
    ASSERT_TRUE(d.selectSegment("includeReceipts", 0));
    submitAndWait();
    EXPECT_EQ(d.text("statusOut"), "Do not navigate away till you are done downloading");
    EXPECT_NE(d.text("wifiMessage").find("http://127.0.0.1:"), std::string::npos) << d.text("wifiMessage");
    ASSERT_TRUE(Utilities::isHTTPServerRunning());
    const auto csv = testenv::wifiGet("/Report.csv");
    EXPECT_EQ(csv.status, 200);
    // The ledger holds a name that looks like a script tag. In CSV it stays as it is, inside
    // quotes; in the HTML report further down it must arrive escaped, or a browser would run it.
    EXPECT_NE(csv.body.find("\"<script>alert(1)</script>\""), std::string::npos);
    EXPECT_EQ(testenv::wifiGet("/Receipts.zip").status, 200);
    EXPECT_EQ(testenv::wifiGet("/Report.csv", false).status, 403);

    // The second export differs in both format and receipts, so Report.csv and Receipts.zip can be
    // absent afterwards only if the earlier files were removed and not just overwritten.
    ASSERT_TRUE(d.selectSegment("formatSelector", 1));
    ASSERT_TRUE(d.selectSegment("includeReceipts", 1));
    submitAndWait();
    const auto html = testenv::wifiGet("/Report.html");
    EXPECT_EQ(html.status, 200);
    EXPECT_NE(html.body.find("&lt;script&gt;"), std::string::npos);
    // Without receipts the HTML still links the photos there are; only the zip is left out.
    EXPECT_NE(html.body.find("<a href=Receipts/"), std::string::npos);
    EXPECT_FALSE(fnd::Files::exists(inWebRoot("Report.csv")));
    EXPECT_FALSE(fnd::Files::exists(inWebRoot("Receipts.zip")));

    // Back to e-mail: the server stops and the report is gone.
    ASSERT_TRUE(d.selectSegment("modeSelector", 0));
    EXPECT_FALSE(Utilities::isHTTPServerRunning());
    EXPECT_FALSE(fnd::Files::exists(inWebRoot("Report.html")));
}

// The relay gets the receipts as "text/directory" parts and the CSV report as "text/plain", sent
// to the address typed with the range in the subject; a refusing relay shows its code.
TEST_F(ExportViewController2OnPhoneTest, TheRelayGetsTheReportAndItsReceipts) {
    testenv::LoopbackSmtpSink sink({true, "relay", "pw"});
    useConfig(relayConfig(sink));
    open();
    // Set directly, since the picker has its own test. Type 1 is the external SMTP server, the one
    // that uses the relay for a report in this format.
    screen_->mailerType = 1;
    ASSERT_TRUE(d.selectSegment("formatSelector", 0));
    ASSERT_TRUE(d.selectSegment("includeReceipts", 0));
    submitAndWait();
    EXPECT_EQ(d.text("statusOut"), "Email report sent.");
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].recipients, std::vector<std::string>{"ana@example.org"});
    const auto mail = testenv::readMime(sink.messages()[0].data);
    EXPECT_EQ(
        mail.decodedHeader("subject"),
        "Brivane Report, " + Utilities::getStartEndStringForStart(screen_->reportStartDate, screen_->reportEndDate));
    // An empty text body, the receipts, the report.
    ASSERT_EQ(mail.parts.size(), 4u);
    EXPECT_EQ(mail.parts[0].body, "");
    // Part 0 is the empty body, so receipt i sits in part 1 + i: parts 1 and 2, in the order of
    // receiptKeys(), with the report last in part 3. The file is named after the receipt's key,
    // and the bytes must arrive unchanged.
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& part = mail.parts[1 + i];
        const int key = testenv::ReportLedger::receiptKeys()[i];
        EXPECT_EQ(part.mediaType(), "text/directory");
        EXPECT_EQ(part.parameter("content-type", "x-unix-mode"), "0644");
        EXPECT_EQ(part.parameter("content-disposition", "filename"), std::to_string(key) + ".jpg");
        EXPECT_EQ(part.body, testenv::ReportLedger::receiptBytes(key));
    }
    EXPECT_EQ(mail.parts[3].mediaType(), "text/plain");
    EXPECT_NE(mail.parts[3].body.find("Date,Category,SubCategory"), std::string::npos);

    // This sink expects another password than the one configured, so it answers the login with
    // 535, the SMTP reply for failed authentication. The same screen is submitted again, which
    // also shows that the relay settings are read for each export and not kept from the first.
    testenv::LoopbackSmtpSink refusing({true, "relay", "other"});
    useConfig(relayConfig(refusing));
    submitAndWait();
    EXPECT_TRUE(d.text("statusOut").starts_with("Email failure (535): ")) << d.text("statusOut");
}

// Without a mail account of the app's own the mail program opens a mailto: link holding the report.
TEST_F(ExportViewController2OnPhoneTest, WithoutAMailAccountTheMailProgramGetsALink) {
    open();
    ASSERT_TRUE(d.selectSegment("formatSelector", 0));
    submitAndWait();
    EXPECT_EQ(d.text("statusOut"), "Email report sent.");
    ASSERT_EQ(launched_.size(), 1u);
    // The whole link is unescaped at once, so subject and report can be compared as plain text.
    // curl owns the buffer until curl_free, hence the copy.
    char* body = curl_unescape(launched_[0].c_str(), static_cast<int>(launched_[0].size()));
    const std::string link = body;
    curl_free(body);
    EXPECT_TRUE(link.starts_with("mailto:ana@example.org?subject=Brivane Report, ")) << link;
    EXPECT_NE(link.find("Groceries"), std::string::npos);
}

TEST_F(ExportViewController2OnPhoneTest, NoNetworkSendsNothing) {
    open();
    // The network goes away after the screen has opened, so the status has to be looked up when
    // the export is submitted.
    svc::Reachability::setStatusForTesting(svc::NetworkStatus::NotReachable);
    ASSERT_TRUE(d.selectSegment("formatSelector", 0));
    submitAndWait();
    EXPECT_EQ(d.text("statusOut"), "No network access at the moment. Please try later.");
    EXPECT_TRUE(launched_.empty());
}

TEST_F(ExportViewController2OnPhoneTest, AMissingRendererSaysSoAndSendsNothing) {
    testenv::LoopbackSmtpSink sink({true, "relay", "pw"});
    // The relay itself works, so an empty sink proves that the failed rendering stopped the mail.
    // The format stays at its default, which by mail means a PDF.
    useConfig(relayConfig(sink) + "PDF_RENDERER = /nonexistent/chromium\n");
    open();
    submitAndWait();
    EXPECT_EQ(d.text("statusOut"), "PDF generation failed");
    EXPECT_TRUE(sink.messages().empty());
    EXPECT_FALSE(fnd::Files::exists(ExportViewController2::pdfPath()));
    // Submit must be usable again after a failure, or the user would have to leave the screen to
    // retry.
    EXPECT_TRUE(d.find<ui::Button>("submitButton")->isEnabled());
}

// Leaving while the PDF is being rendered by a renderer that never finishes: the screen goes at
// once, nothing waits for the renderer, and the renderer is ended.
TEST_F(ExportViewController2OnPhoneTest, LeavingWhileThePdfIsRenderedEndsTheRendererAndWaitsForNothing) {
    const std::string pidFile = fnd::Files::join(fnd::Files::tempDir(), "renderer.pid");
    const std::string renderer = fnd::Files::join(fnd::Files::tempDir(), "hanging-renderer");
    // The script writes its own process id and then replaces itself with sleep through exec, which
    // keeps that id. The file thus names the very process that hangs. Its sleep and the render
    // timeout are both an hour, so neither can end it while the test runs.
    ASSERT_TRUE(fnd::Files::writeAtomically(renderer, "#!/bin/sh\necho $$ > '" + pidFile + "'\nexec sleep 3600\n"));
    ASSERT_EQ(::chmod(renderer.c_str(), 0700), 0);
    useConfig("WIFI_ADDRESS = 127.0.0.1\nPDF_RENDERER = " + renderer + "\nPDF_RENDER_TIMEOUT = 3600\n");
    auto screen = openPushed();
    ASSERT_TRUE(d.tap("submitButton"));
    pid_t pid = 0;
    // The file may be missing or still empty while the shell starts. Both read as 0, which means
    // try again, for up to 30 seconds.
    for (int i = 0; i < 3000 && !pid; ++i) {
        pid = static_cast<pid_t>(std::atoi(fnd::Files::read(pidFile).value_or("0").c_str()));
        if (!pid) std::this_thread::sleep_for(10ms);
    }
    ASSERT_GT(pid, 0) << "the renderer started";

    // Should leaving wait for the renderer, the guard ends the renderer so that the test goes on.
    std::promise<void> left;
    // The guard thread waits 30 seconds for the promise. If it is kept, the guard returns false
    // and touches nothing; if not, the main thread is stuck in leave(), and killing the renderer
    // frees it so that the test fails instead of hanging. An ASSERT failing inside leave() returns
    // from that helper alone, so set_value() is still reached.
    auto heldTheMainThread = std::async(std::launch::async, [pid, gone = left.get_future()] {
        if (gone.wait_for(30s) == std::future_status::ready) return false;
        ::kill(pid, SIGKILL);
        return true;
    });
    leave(screen);
    left.set_value();
    EXPECT_FALSE(heldTheMainThread.get()) << "leaving waited for the renderer";
    bool ended = false;
    for (int i = 0; i < 3000 && !ended; ++i) {
        // Signal 0 sends nothing and merely asks whether the process exists. A child that has
        // ended but was not waited for still exists in this sense, so the loop also requires that
        // the renderer is reaped.
        ended = ::kill(pid, 0) != 0;
        if (!ended) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(ended) << "the renderer was ended";
    // Completions that arrive late get their turn now, with the screen already gone; they must
    // neither crash nor change what is shown.
    d.drain();
    EXPECT_EQ(d.title(), "Reports");
}

// Leaving while the report goes to a relay that takes the connection and never answers: the screen
// goes at once, and the mail ends on its own, off the main thread.
TEST_F(ExportViewController2OnPhoneTest, LeavingWhileTheMailIsSentWaitsForNothing) {
    testenv::SilentPeer silent;
    // The port is what follows the last colon; an earlier one belongs to the scheme. An address
    // ending in ":8080" gives "8080".
    const std::string port = silent.url().substr(silent.url().rfind(':') + 1);
    useConfig("WIFI_ADDRESS = 127.0.0.1\nMAIL_RELAY_HOST = 127.0.0.1\nMAIL_RELAY_TLS = none\nMAIL_RELAY_PORT = " +
              port + "\nMAIL_RELAY_TIMEOUT = 5\nMAIL_SENDER = app@brivane.test\n");
    auto screen = openPushed();
    // The strong pointer from lock() lives for this statement alone. Kept in a variable, it would
    // hold the screen past leave().
    screen.lock()->mailerType = 1;
    ASSERT_TRUE(d.selectSegment("formatSelector", 0));
    ASSERT_TRUE(d.tap("submitButton"));
    // The queue ends although the relay never answers, so the mail is not sent on it. That is what
    // "Sending .." shows, and why the screen can go while the mail is still under way.
    screen.lock()->operationQueue().waitUntilAllOperationsAreFinished();
    d.drain();
    EXPECT_EQ(d.text("statusOut"), "Sending ..");
    // Leaving before the relay has taken the connection would not test an unfinished mail.
    ASSERT_TRUE(silent.accepted(30s));

    leave(screen);
    // The relay timeout is 5 seconds, so the connection should close well within the 30 allowed
    // here, with no screen left to end it.
    EXPECT_TRUE(silent.closed(30s)) << "the mail ended in the background";
    d.drain();
    EXPECT_EQ(d.title(), "Reports");
}

// TEST_P bodies run only through an instantiation. The phone tests belong to another fixture type
// and are not repeated by this one.
INSTANTIATE_TEST_SUITE_P(EveryDevice, ExportViewController2Test, testenv::everyDeviceKind(), testenv::deviceKindName);

// A PDF by mail renders the report with the browser (once: it takes seconds), then the mail
// program's message carries it as "Brivane-Report.pdf" and the receipts as image_1.png and on.
class ExportPdfMailTest : public ExportViewController2Test {};

TEST_P(ExportPdfMailTest, TheMailProgramGetsThePdfAndNumberedImages) {
    testenv::LoopbackSmtpSink sink({true, "relay", "pw"});
    useConfig(relayConfig(sink));
    // Neither format nor mailer is changed: the defaults are what selects a PDF and the mail
    // program's message. The relay settings are still needed, because that message goes out
    // through them.
    open();
    ASSERT_TRUE(d.selectSegment("includeReceipts", 0));
    submitAndWait();
    EXPECT_EQ(d.text("statusOut"), "Email report: sent");
    ASSERT_EQ(sink.messages().size(), 1u);
    const auto mail = testenv::readMime(sink.messages()[0].data);
    ASSERT_EQ(mail.parts.size(), 4u);
    EXPECT_EQ(mail.parts[0].mediaType(), "text/html");
    EXPECT_EQ(mail.parts[0].body, "Report enclosed.");
    EXPECT_EQ(mail.parts[1].mediaType(), "application/pdf");
    EXPECT_EQ(mail.parts[1].parameter("content-disposition", "filename"), "Brivane-Report.pdf");
    EXPECT_TRUE(mail.parts[1].body.starts_with("%PDF-"));
    // The attachment is compared with the rendered file, which therefore has to remain in place
    // after the mail was sent.
    EXPECT_EQ(mail.parts[1].body, testenv::fileText(ExportViewController2::pdfPath()));
    // Parts 0 and 1 are the body and the PDF, so image i is part 2 + i, while the names count from
    // 1: part 2 is image_1.png and part 3 is image_2.png.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(mail.parts[2 + i].mediaType(), "image/png");
        EXPECT_EQ(mail.parts[2 + i].parameter("content-disposition", "filename"),
                  "image_" + std::to_string(i + 1) + ".png");
        EXPECT_EQ(mail.parts[2 + i].body, testenv::ReportLedger::receiptBytes(
                                              testenv::ReportLedger::receiptKeys()[static_cast<std::size_t>(i)]));
    }
}

// The derived fixture is a suite of its own and does not inherit the tests of its base. A single
// device kind keeps the slow rendering to one run.
INSTANTIATE_TEST_SUITE_P(Tablet, ExportPdfMailTest, ::testing::Values(ui::DeviceKind::Tablet), testenv::deviceKindName);

}  // namespace
