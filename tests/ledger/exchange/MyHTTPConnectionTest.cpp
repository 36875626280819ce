/*
 * Drives the app's web server over real HTTP connections on the loopback address and checks what
 * it lists, stores, refuses and tells its observers. Tests start the server in one of four modes
 * (downloads only, backup restore, icon set, bank file), send requests through the testenv helpers
 * or a raw LoopbackClient, and compare the replies with the files in the web root. The fixture
 * counts upload notifications, so a test can tell a stored upload from a refused one. The mode is
 * fixed at the start, so tests that change it stop the server first.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/MyHTTPConnection.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/RunLoop.h"
#include "ledger/exchange/ExchangeTestSupport.h"
#include "support/LoopbackClient.h"
#include "support/TestEnv.h"

namespace {

using testenv::wifiGet;
using testenv::wifiUpload;

// The listing page up to and including the ".." link, compared byte for byte. The paragraph is
// still open here: tests add the expected rows, then "</p>" and the form, if the mode has one.
const std::string kHead =
    "<html><head><title>Brivane App on iPhone</title><style>html {background-color:#eeeeee} body { "
    "background-color:#FFFFFF; font-family:Tahoma,Arial,Helvetica,sans-serif; font-size:18x; margin-left:15%; "
    "margin-right:15%; border:3px groove #006600; padding:15px; } </style></head><body><div><img "
    "src=\"logo.png\"><h1>Brivane</h1></div><bq>The following files are hosted live from the iPhone.</bq><p><a "
    "href=\"..\">..</a><br />\n";
// Opens the form in each of the three upload modes and is absent from the downloads-only page, so
// finding it in a page shows that uploads are offered.
const std::string kFormHead =
    "<form action=\"\" method=\"post\" enctype=\"multipart/form-data\" name=\"form1\" id=\"form1\">";
// Comes after the label text of each mode. It closes that label and opens a second one, which the
// submit button's markup closes.
const std::string kFileInput = "<input type=\"file\" name=\"file\" id=\"file\" /></label><label>";

class MyHTTPConnectionTest : public testenv::DbTest {
protected:
    // The lambda holds this fixture by pointer, so the observer must not outlive the test; the
    // reset in TearDown sees to that.
    void SetUp() override {
        DbTest::SetUp();
        fnd::NotificationCenter::defaultCenter().addObserver(this, MyHTTPConnection::kNewFileUploaded,
                                                             [this] { ++uploads; });
    }
    // The server stops first, while the observers and the test database are still there for a
    // request that is just ending. The database goes last.
    void TearDown() override {
        Utilities::stopHTTPServer();
        fnd::NotificationCenter::defaultCenter().reset();
        DbTest::TearDown();
    }
    static std::string root() { return Utilities::getWWWRoot(); }
    static std::string inRoot(const std::string& name) { return fnd::Files::join(root(), name); }
    // A failed ASSERT_TRUE leaves only this helper: the failure is recorded, but the calling test
    // runs on.
    static void put(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(fnd::Files::writeAtomically(inRoot(name), bytes));
    }
    // The web root without its logo, so that a page lists only what a test puts there.
    static void startWithoutLogo(bool (*start)()) {
        // The start puts logo.png into the web root, so the removal has to follow it. The start's
        // result is not looked at; a failed start shows in the requests that come after.
        start();
        fnd::Files::remove(inRoot("logo.png"));
    }

    // Notifications since SetUp. Tests that loop over successful uploads set it back to 0 for each
    // case, because the observer stays registered across server restarts.
    int uploads = 0;
};

TEST_F(MyHTTPConnectionTest, TheIndexPageOfAnEmptyWebRootHasTheFormOfTheUploadMode) {
    struct Case {
        const char* name;
        bool (*start)();
        // The exact markup expected between "</p>" and "</body>"; empty for the mode that takes no
        // uploads.
        std::string form;
    };
    const Case cases[] = {
        {"downloads only", &Utilities::startHTTPServer, ""},
        {"backup restore", &Utilities::startHTTPServerWithPost,
         "<p style=\"color:red\">Warning: This is a dangerous operation!<br>At a minimum, make sure to backup current "
         "data from your iPhone<br> before restoring a previous backup.</p>" +
             kFormHead + "<label>Upload the backup file <b>Brivane.data</b>:&nbsp;&nbsp;" + kFileInput +
             "<input type=\"submit\" name=\"button\" id=\"button\" value=\"Restore\" /></label></form>"},
        {"icon set", &Utilities::startHTTPServerWithPostForIcons,
         kFormHead + "<label>Upload the icons file <b>icons.zip</b>:&nbsp;&nbsp;" + kFileInput +
             "<input type=\"submit\" name=\"button\" id=\"button\" value=\"Upload\" /></label></form>"},
        {"bank file", &Utilities::startHTTPServerWithPostForOFX,
         kFormHead + "<label>Upload OFX/QFX/CSV file:&nbsp;&nbsp;" + kFileInput +
             "<input type=\"submit\" name=\"button\" id=\"button\" value=\"Upload\" /></label></form>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the mode of the case before. On the first pass this test has started nothing yet,
        // so a stop without a start has to be harmless too.
        Utilities::stopHTTPServer();
        startWithoutLogo(c.start);
        const auto page = wifiGet("/");
        EXPECT_EQ(page.status, 200);
        // The whole page is compared, not searched, so an unexpected row or a form in the wrong
        // mode fails as well. With no files, "</p>" follows the ".." link directly.
        EXPECT_EQ(page.body, kHead + "</p>" + c.form + "</body></html>");
    }
}

TEST_F(MyHTTPConnectionTest, FilesAndFoldersAreListedAndServed) {
    startWithoutLogo(&Utilities::startHTTPServer);
    // The length 12 is given because the first byte is NUL: built from the literal alone, the
    // string would be empty.
    put("Brivane.data", std::string("\x00\x01 backup \r\n", 12));
    ASSERT_TRUE(fnd::Files::createDirectory(inRoot("Receipts")));
    ASSERT_TRUE(fnd::Files::writeAtomically(inRoot("Receipts/7.jpg"), std::string(2048, 'j')));
    const timeval noon[2] = {{1797163200, 0}, {1797163200, 0}};  // 2026-12-13 12:00 UTC
    // The times are set after everything is written, because creating 7.jpg renews the
    // modification time of Receipts and would undo an earlier setting.
    for (const char* name : {"Brivane.data", "Receipts", "Receipts/7.jpg"})
        ASSERT_EQ(::utimes(inRoot(name).c_str(), noon), 0);
    struct stat folder {};
    ASSERT_EQ(::stat(inRoot("Receipts").c_str(), &folder), 0);
    // A folder's own size depends on the file system, so it is read instead of assumed. With 4096
    // bytes the text is "     4.0", padded to eight characters.
    const std::string folderSize = fnd::format("%8.1f", static_cast<double>(folder.st_size) / 1024);

    // Sizes are shown in units of 1024 bytes with one decimal, so the 12 bytes of Brivane.data
    // appear as 0.0 and the 2048 of 7.jpg below as 2.0. A folder gets a slash after its name in
    // both link and text.
    EXPECT_EQ(wifiGet("/").body,
              kHead + "<a href=\"Brivane.data\">Brivane.data</a>\t\t(     0.0 Kb, 2026-12-13 12:00:00)<br />\n" +
                  "<a href=\"Receipts/\">Receipts/</a>\t\t(" + folderSize + " Kb, 2026-12-13 12:00:00)<br />\n" +
                  "</p></body></html>");
    EXPECT_EQ(wifiGet("/Receipts/").body,
              kHead + "<a href=\"7.jpg\">7.jpg</a>\t\t(     2.0 Kb, 2026-12-13 12:00:00)<br />\n</p></body></html>");
    // The NUL byte and the line end must come back unchanged, so a download may not be handled as
    // text.
    EXPECT_EQ(wifiGet("/Brivane.data").body, std::string("\x00\x01 backup \r\n", 12));
    EXPECT_EQ(wifiGet("/Receipts/7.jpg").body, std::string(2048, 'j'));
    EXPECT_EQ(wifiGet("/missing/").body, kHead + "</p></body></html>") << "a missing folder lists only ..";
}

TEST_F(MyHTTPConnectionTest, EntryNamesAreEscapedInThePage) {
    startWithoutLogo(&Utilities::startHTTPServer);
    put("<b>\"x\".txt", "x");
    const std::string page = wifiGet("/").body;
    // The same name needs two escapings: percent codes inside the href and HTML entities in the
    // visible text. A quote is %22 in the first and &quot; in the second; left raw, it would end
    // the attribute.
    EXPECT_NE(page.find("<a href=\"%3Cb%3E%22x%22.txt\">&lt;b&gt;&quot;x&quot;.txt</a>"), std::string::npos) << page;
}

TEST_F(MyHTTPConnectionTest, AnUploadStoresExactlyTheFileAndTellsItsObservers) {
    std::string large;
    // Each round holds a line starting with CR LF and two dashes, just as a boundary line does, so
    // a parser that stops at the dashes alone would cut the file short. The total is 588,890
    // bytes.
    for (int i = 0; i < 20000; ++i) large += "line " + std::to_string(i) + "\r\n--not a boundary\r\n";
    struct Case {
        const char* name;
        bool (*start)();
        std::string sentName;
        std::string bytes;
        // What remains of sentName after its last slash or backslash: "../../escape.txt" becomes
        // "escape.txt".
        std::string storedName;
    };
    // The contents sit close to the form's own framing. The first case is seven bytes with a NUL
    // inside and two dashes at the end. "a,b\r\n" must keep its line end, while the CR LF that the
    // form puts before the closing boundary must not be stored.
    const Case cases[] = {
        {"backup", &Utilities::startHTTPServerWithPost, "Brivane.data", std::string("\x10\0\r\n\xff--", 7),
         "Brivane.data"},
        {"icon set", &Utilities::startHTTPServerWithPostForIcons, "icons.zip", "PK\x03\x04 zip", "icons.zip"},
        {"bank file", &Utilities::startHTTPServerWithPostForOFX, "statement.ofx", "OFXHEADER:100", "statement.ofx"},
        {"ending in CR LF", &Utilities::startHTTPServerWithPostForOFX, "a.csv", "a,b\r\n", "a.csv"},
        {"empty", &Utilities::startHTTPServerWithPostForOFX, "empty.csv", "", "empty.csv"},
        {"many pieces", &Utilities::startHTTPServerWithPostForOFX, "large.csv", large, "large.csv"},
        {"full Windows path", &Utilities::startHTTPServerWithPost, "C:\\Users\\me\\Brivane.data", "w", "Brivane.data"},
        {"path with slashes", &Utilities::startHTTPServerWithPost, "../../escape.txt", "e", "escape.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Utilities::stopHTTPServer();
        c.start();
        // With a file already under that name, the upload must replace it. In the empty case this
        // also shows that zero bytes were really stored, since the old text has to be gone.
        put(c.storedName, "an older file of that name");
        uploads = 0;
        const auto page = wifiUpload(c.sentName, c.bytes);
        EXPECT_EQ(page.status, 200);
        EXPECT_NE(page.body.find(">" + c.storedName + "</a>"), std::string::npos) << "the page lists the upload";
        EXPECT_EQ(testenv::fileText(inRoot(c.storedName)), c.bytes);
        EXPECT_EQ(uploads, 1);
    }
    // The "../" steps in the sent name must not have carried the file out of the web root into
    // Documents.
    EXPECT_FALSE(fnd::Files::exists(fnd::Files::join(fnd::Files::documentsDir(), "escape.txt")));
}

// An upload that does not arrive whole stores nothing and takes no file's place: one cut off on its
// way leaves nothing in the web root, and one whose body ends before its closing boundary (or
// inside its part header) is answered with the reason. The file of that name stays as it was until a whole upload
// replaces it.
TEST_F(MyHTTPConnectionTest, AnUploadThatDoesNotArriveWholeStoresNothingAndTakesNoFilesPlace) {
    startWithoutLogo(&Utilities::startHTTPServerWithPostForOFX);
    put("statement.csv", "the statement stored before");
    std::string statement;
    // The remainder keeps the day between 01 and 28: i = 27 gives 28, and i = 28 gives 01.
    for (int i = 1; i <= 200; ++i) statement += fnd::format("2026-12-%02d,Bakery,-%d.50\r\n", i % 28 + 1, i);

    EXPECT_TRUE(testenv::cutUpload("statement.csv", statement));
    const std::string boundary = "b0undary";
    const std::string whole = testenv::uploadFormBody(boundary, "statement.csv", statement);
    for (const std::string& body :
         {whole.substr(0, 40), whole.substr(0, whole.size() / 2), whole.substr(0, whole.size() - 4)}) {
        // Here the body itself is shortened, unlike the cut connection above, so a reply can still
        // be read. The cuts fall after 40 bytes, at half and 4 bytes before the end, so the
        // closing boundary is incomplete even in the last one.
        fnd::URLRequest request;
        request.method = "POST";
        request.headers["Content-Type"] = "multipart/form-data; boundary=" + boundary;
        request.body = body;
        const auto page = testenv::wifiRequest(request, "/");
        EXPECT_EQ(page.status, 400);
        EXPECT_NE(page.body.find("The file did not arrive whole, so it was not stored."), std::string::npos)
            << page.body;
    }
    // An exact list, so a leftover part file under any other name would fail too. This is why the
    // logo was removed at the start.
    EXPECT_EQ(fnd::Files::list(root()), std::vector<std::string>{"statement.csv"});
    EXPECT_EQ(testenv::fileText(inRoot("statement.csv")), "the statement stored before");
    // Four failed uploads have told the observers nothing; the whole one below brings the count to
    // 1.
    EXPECT_EQ(uploads, 0);

    EXPECT_EQ(testenv::wifiUpload("statement.csv", statement).status, 200);
    EXPECT_EQ(testenv::fileText(inRoot("statement.csv")), statement);
    EXPECT_EQ(uploads, 1);
}

TEST_F(MyHTTPConnectionTest, TheObserversRunBeforeTheBrowserGetsItsPage) {
    Utilities::startHTTPServerWithPostForIcons();
    // The observer deletes the upload as soon as it is told. Had the page been built before the
    // notification, the name would still be in its listing.
    fnd::NotificationCenter::defaultCenter().addObserver(this, MyHTTPConnection::kNewFileUploaded,
                                                         [] { fnd::Files::remove(inRoot("icons.zip")); });
    const auto page = wifiUpload("icons.zip", "zip");
    EXPECT_EQ(page.body.find("icons.zip</a>"), std::string::npos) << "the observer removed it before the page";
}

TEST_F(MyHTTPConnectionTest, RefusedRequestsStoreAndShowNothing) {
    Utilities::startHTTPServerWithPost();
    ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::documentsPath("secret.txt"), "outside the web root"));
    // The link gives the requests below a real target: secret.txt can be reached through it, so
    // their 404 comes from the refusal and not from a missing file.
    ASSERT_EQ(::symlink(fnd::Files::documentsDir().c_str(), inRoot("documents").c_str()), 0);

    // With false the helper leaves the access code out of the path. A request without the right
    // code gets 403, whereas one with the code that leads outside the web root gets 404.
    EXPECT_EQ(wifiGet("/", false).status, 403) << "no code";
    EXPECT_EQ(wifiGet("/0123456789ab/", false).status, 403) << "a wrong code";
    EXPECT_EQ(wifiUpload("Brivane.data", "x", false).status, 403);
    // "%2e%2e" becomes ".." only once it is decoded, so a check of the raw path alone would let it
    // pass.
    EXPECT_EQ(wifiGet("/%2e%2e/secret.txt").status, 404) << "a file outside";
    EXPECT_EQ(wifiGet("/%2e%2e/").status, 404) << "a listing outside";
    EXPECT_EQ(wifiGet("/documents/secret.txt").status, 404) << "through a link";
    EXPECT_EQ(wifiGet("/documents/").status, 404);

    // An empty name is what a browser sends when the form is submitted with no file chosen. It is
    // answered with the normal page, but nothing is stored or announced, even though bytes came
    // with it.
    EXPECT_EQ(wifiUpload("", "no file chosen").status, 200);
    EXPECT_EQ(uploads, 0);

    Utilities::stopHTTPServer();
    Utilities::startHTTPServer();
    EXPECT_EQ(wifiUpload("Brivane.data", "x").status, 405) << "uploads are off";

    Utilities::stopHTTPServer();
    ::setenv("BRIVANE_WIFI_MAX_UPLOAD_BYTES", "1000", 1);
    // The limit is taken during the start: the variable is unset again before the upload, yet the
    // 1000 bytes still hold. Unsetting it here also keeps it from later tests in the same process.
    Utilities::startHTTPServerWithPost();
    ::unsetenv("BRIVANE_WIFI_MAX_UPLOAD_BYTES");
    const auto tooLarge = wifiUpload("Brivane.data", std::string(2000, 'x'));
    EXPECT_EQ(tooLarge.status, 413) << "over the upload limit";
    EXPECT_NE(tooLarge.body.find("This file is larger than the 1000 bytes the device takes, so it was not stored."),
              std::string::npos)
        << tooLarge.body;
    EXPECT_FALSE(fnd::Files::exists(inRoot("Brivane.data")));
    EXPECT_EQ(uploads, 0);
    // The link called documents went when the stops in between emptied the web root, so only the
    // logo is left.
    EXPECT_EQ(fnd::Files::list(root()), std::vector<std::string>{"logo.png"});
}

// A name is stored as it was checked or not at all: one the device cannot take as sent is refused
// with the reason, and no file takes a name the check never saw (the file system ends a name at
// its first NUL byte).
TEST_F(MyHTTPConnectionTest, ANameTheDeviceCannotTakeAsSentIsRefusedWithWords) {
    using namespace std::string_literals;
    // The s suffix keeps the NUL bytes; a plain literal would end at the first one and test
    // another name. "folder/" has nothing after its slash, and "x/logo.png" shows that a reserved
    // name is also refused behind a folder.
    const std::string names[] = {
        ".",
        "..",
        "folder/",
        "index.html",
        "index.html\0"s,
        "Brivane.data\0.txt"s,
        "statement.ofx\0.txt"s,
        // The server's own files: the page it answers and the logo that page shows.
        "logo.png",
        "x/logo.png",
        // Longer than a file name may be: 256 bytes.
        std::string(251, 'n') + ".data",
    };
    for (const auto& [mode, start] : {std::pair{"restore", &Utilities::startHTTPServerWithPost},
                                      std::pair{"bank file", &Utilities::startHTTPServerWithPostForOFX}}) {
        Utilities::stopHTTPServer();
        startWithoutLogo(start);
        for (const auto& name : names) {
            // The parentheses make a std::string first, since two C strings cannot be added.
            // PrintToString escapes the NUL bytes, so the names remain distinguishable in a
            // failure message.
            SCOPED_TRACE(mode + (": " + testing::PrintToString(name)));
            const auto page = wifiUpload(name, "a stranger's page");
            EXPECT_EQ(page.status, 400);
            EXPECT_NE(page.body.find("This file name cannot be used on the device, so the file was not stored."),
                      std::string::npos)
                << page.body;
        }
        EXPECT_EQ(fnd::Files::list(root()), std::vector<std::string>{});
        EXPECT_EQ(uploads, 0);
        // The page of the web root stays the server's own, with its form.
        const std::string page = wifiGet("/").body;
        // A search backwards from position 0 can match only at the very start, so this tests that
        // the page begins with kHead.
        EXPECT_EQ(page.rfind(kHead, 0), 0u) << page;
        EXPECT_NE(page.find(kFormHead), std::string::npos);
    }
}

// An upload sent in two halves over a connection of its own, so that other requests come between
// them, as a person's large upload takes its time.
class UploadOnItsWay {
public:
    // Content-Length announces the whole body, but only its first half is sent, so the server has
    // to keep the upload open until finish sends the rest.
    UploadOnItsWay(const std::string& name, const std::string& bytes)
        : body_(testenv::uploadFormBody(kBoundary, name, bytes)), browser_(Utilities::getWWWPort()) {
        // This client writes raw bytes, so the access code is put into the path by hand.
        // "Connection: close" makes the server close after its reply, which is the sign finish
        // waits for.
        browser_.send("POST /" + Utilities::getWWWAccessCode() +
                      "/ HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: multipart/form-data; "
                      "boundary=" +
                      kBoundary + "\r\nContent-Length: " + std::to_string(body_.size()) + "\r\n\r\n" +
                      body_.substr(0, body_.size() / 2));
    }
    // The file the server writes it to, in a web root that was empty: the one that came into the
    // web root or the part folder.
    static std::string partFile() {
        const std::string root = Utilities::getWWWRoot();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The server writes in its own time after the send, so both places are polled every
        // millisecond. After 20 seconds the answer is an empty string, which the caller must
        // check. With a logo still in the web root, its name would be returned instead.
        while (std::chrono::steady_clock::now() < end) {
            for (const auto& folder : {root, MyHTTPConnection::partFolder(root)})
                if (const auto names = fnd::Files::list(folder); !names.empty()) return names.front();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return {};
    }
    // Sends the rest and answers the status of the reply, the main run loop running meanwhile.
    int finish() {
        // Splits at the same point as the constructor, so the halves join without gap or overlap
        // for odd sizes too: 7 bytes go as 3 and 4.
        browser_.send(body_.substr(body_.size() / 2));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Each wait lasts at most a millisecond, so the main run loop gets its turn again and
        // again until the server closes or the time is up.
        while (!browser_.closedWithin(std::chrono::milliseconds(1)) && std::chrono::steady_clock::now() < end)
            fnd::RunLoop::main().runUntilIdle();
        const std::string& reply = browser_.received();
        // "HTTP/1.1 " has nine characters, so the status digits start at index 9. The prefix test
        // also keeps substr from throwing on an empty reply; without a reply the result is 0,
        // which matches no expected status.
        return reply.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(reply.substr(9, 3).c_str()) : 0;
    }

private:
    static constexpr const char* kBoundary = "----PersonsBoundary";
    std::string body_;
    testenv::LoopbackClient browser_;
};

// While the person's upload is on its way, its part file is nobody's name: not in the listing, and
// an upload naming it stores under that name of its own, never in the person's place.
TEST_F(MyHTTPConnectionTest, AnotherUploadNamingThePartFileOfOneOnItsWayNeverTakesItsPlace) {
    struct Case {
        const char* mode;
        bool (*start)();
        std::string name;
    };
    const Case cases[] = {{"restore", &Utilities::startHTTPServerWithPost, "Brivane.data"},
                          {"bank file", &Utilities::startHTTPServerWithPostForOFX, "bank.ofx"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Utilities::stopHTTPServer();
        startWithoutLogo(c.start);
        uploads = 0;
        const std::string own(300000, 'P');
        // Must come after startWithoutLogo: partFile needs a web root with nothing else in it.
        UploadOnItsWay person(c.name, own);
        const std::string part = person.partFile();
        ASSERT_FALSE(part.empty());
        EXPECT_EQ(wifiGet("/").body.find(part), std::string::npos) << "the listing shows no part file";

        // The part file's name is an ordinary valid name for an upload, so this one is accepted
        // and stored under it, beside the person's file.
        EXPECT_EQ(wifiUpload(part, "the stranger's").status, 200);
        EXPECT_EQ(person.finish(), 200);
        EXPECT_EQ(testenv::fileText(inRoot(c.name)), own);
        // One notification for the stranger's file and one for the person's.
        EXPECT_EQ(uploads, 2);
    }
}

// A neighbour on the network holding connections open, idle or trickling a body with the code,
// never keeps the person's upload out.
TEST_F(MyHTTPConnectionTest, StrangersAndASlowBodyNeverKeepThePersonsUploadOut) {
    Utilities::startHTTPServerWithPost();
    std::vector<std::unique_ptr<testenv::LoopbackClient>> strangers;
    // The clients send nothing and stay in the vector, so all 40 connections are still open while
    // the person uploads.
    for (int i = 0; i < 40; ++i)
        strangers.push_back(std::make_unique<testenv::LoopbackClient>(Utilities::getWWWPort()));
    // This one does show the code, but sends only 5 of the 100000 bytes it announces, so the
    // server has a reason to go on waiting for it.
    testenv::LoopbackClient slow(Utilities::getWWWPort());
    slow.send("POST /" + Utilities::getWWWAccessCode() +
              "/ HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: "
              "100000\r\n\r\n--b\r\n");

    const std::string backup(300000, 'B');
    const auto page = wifiUpload("Brivane.data", backup);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(testenv::fileText(inRoot("Brivane.data")), backup);
    EXPECT_EQ(uploads, 1);
    EXPECT_FALSE(slow.closedWithin(std::chrono::milliseconds(0))) << "its body has its time";
    // The strangers, having shown no code, go after their time.
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(strangers[i]->closedWithin(std::chrono::seconds(15))) << i;
}

// An upload the device has no room for is answered 507 with the reason on the page, and no part of
// it stays behind; with room again the same upload is stored.
TEST_F(MyHTTPConnectionTest, AnUploadThatFillsTheDiskLeavesNothingAndSaysSo) {
    Utilities::startHTTPServerWithPost();
    const std::string backup(300000, 'B');
    // The limit lives only inside this lambda, which is called at once: it is lifted when the
    // reply is returned, so the second upload below has room again.
    const auto page = [&] {
        const testenv::FileSizeLimit full(100000);  // files end at 100,000 bytes, as on a full disk
        return wifiUpload("Brivane.data", backup);
    }();

    EXPECT_EQ(page.status, 507);
    EXPECT_NE(page.body.find("The device has no room for this file, so it was not stored."), std::string::npos)
        << page.body;
    EXPECT_NE(page.body.find(kFormHead), std::string::npos) << "the form is there for another try";
    EXPECT_FALSE(fnd::Files::exists(inRoot("Brivane.data")));
    EXPECT_EQ(uploads, 0);

    EXPECT_EQ(wifiUpload("Brivane.data", backup).status, 200);
    EXPECT_EQ(testenv::fileText(inRoot("Brivane.data")), backup);
    EXPECT_EQ(uploads, 1);
}

TEST_F(MyHTTPConnectionTest, EachStartHasItsOwnCodeAndAStopEmptiesTheWebRoot) {
    Utilities::startHTTPServer();
    const std::string first = Utilities::getWWWAccessCode();
    const int port = Utilities::getWWWPort();
    // Put there so that the stop has something to clear; the list below shows that the stop
    // removes it and leaves the logo.
    put("Report.csv", "a,b");
    EXPECT_EQ(wifiGet("/logo.png").status, 200);
    Utilities::stopHTTPServer();
    EXPECT_EQ(fnd::Files::list(root()), std::vector<std::string>{"logo.png"});
    EXPECT_EQ(Utilities::getWWWAccessCode(), "");

    Utilities::startHTTPServer();
    EXPECT_NE(Utilities::getWWWAccessCode(), first);
    EXPECT_EQ(Utilities::getWWWPort(), port) << "a later start listens on the same port";
    // An address from the earlier start no longer works, although the port is the same.
    EXPECT_EQ(wifiGet("/" + first + "/", false).status, 403);
    EXPECT_EQ(*Utilities::getWWWAddressLine("Browse http://%@:%d/ now."),
              "Browse http://127.0.0.1:" + std::to_string(port) + "/" + Utilities::getWWWAccessCode() + "/ now.");
}

TEST_F(MyHTTPConnectionTest, AStartWhosePortAnotherProgramTookListensOnAnother) {
    Utilities::startHTTPServer();
    // A first start is needed just to learn which port the server would take again.
    const int port = Utilities::getWWWPort();
    Utilities::stopHTTPServer();

    const int other = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(other, 0);
    const int reuse = 1;  // the earlier connections' ends may still wait on the port
    ::setsockopt(other, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Binding alone would not be enough: on Linux, sockets with SO_REUSEADDR may share a port as
    // long as none of them listens.
    ASSERT_EQ(::listen(other, 1), 0);

    Utilities::startHTTPServer();
    EXPECT_NE(Utilities::getWWWPort(), port);
    EXPECT_EQ(wifiGet("/logo.png").status, 200) << "the address shown is the one listened on";
    ::close(other);
}

}  // namespace
