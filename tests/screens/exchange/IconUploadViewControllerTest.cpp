/*
 * The tests play the part of the browser on the user's computer: they press the button, send a
 * file to the app's own web server over HTTP, then look at the status line and at the icons
 * folder. Archives are built on the spot with ZipWriter. An accepted upload replaces the whole
 * folder and ends the waiting, while a refused one leaves the folder alone and the screen ready
 * for another try.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/ZipWriter.h"
#include "Classes/screens/exchange/IconUploadViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/WebView.h"
#include "ledger/exchange/ExchangeTestSupport.h"
#include "support/ScreenFixture.h"

namespace {

class IconUploadViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        screen_ = ScreenCatalogue::open<IconUploadViewController>("IconUploadViewController");
        show(ui::NavigationController::withRoot(screen_));
        // An icon from before lets each test tell a replaced folder from one that was left alone.
        ASSERT_TRUE(fnd::Files::writeAtomically(icon("old.png"), "an earlier icon"));
    }
    void TearDown() override {
        // The screen goes first, while the server and the notification center it works with are
        // still there. Both are shared by the whole process, so they are stopped and reset here to
        // keep one test's upload from reaching the next.
        screen_.reset();
        Utilities::stopHTTPServer();
        fnd::NotificationCenter::defaultCenter().reset();
        ScreenFixture::TearDown();
    }
    static std::string icon(const std::string& name) { return fnd::Files::join(Utilities::theIconsDir(), name); }
    static std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
        const std::string path = fnd::Files::join(fnd::Files::tempDir(), "made.zip");
        ZipWriter zip(path);
        for (const auto& [name, bytes] : entries) EXPECT_TRUE(zip.addData(name, bytes));
        // The archive must be closed before it is read, because a zip file's directory is written
        // at its end. The path is the same for each call, which does no harm as the bytes are
        // returned as a string.
        EXPECT_TRUE(zip.close());
        return testenv::fileText(path);
    }
    std::string status() { return d.text("statusMessage"); }

    std::shared_ptr<IconUploadViewController> screen_;
};

using IconUploadViewControllerOnPhoneTest = testenv::OnPhone<IconUploadViewControllerTest>;

TEST_F(IconUploadViewControllerOnPhoneTest, ShowsTheInstructionsAndTheAddressOnlyOnceAsked) {
    const auto web = d.find<ui::WebView>("webView");
    ASSERT_TRUE(web);
    EXPECT_EQ(web->html(), IconUploadViewController::instructionsPage());
    EXPECT_NE(web->html().find("<b>Instructions</b>"), std::string::npos);
    EXPECT_NE(web->html().find("named \"money@2x.png\""), std::string::npos);
    EXPECT_NE(web->html().find("background: #F0F0F0; border: 2px solid #F0F0F0"), std::string::npos);
    // No BV_SLIDE marker may be left in the page that the user sees.
    EXPECT_EQ(web->html().find("BV_SLIDE"), std::string::npos);
    EXPECT_FALSE(d.exists("statusMessage")) << "hidden until the button is pressed";

    EXPECT_TRUE(d.tap("Upload icons.zip"));
    // The port and the access code are asked from Utilities at this point, so the test holds
    // whatever values the server runs with.
    EXPECT_EQ(status(),
              "From your computer, point your browser at: http://127.0.0.1:" + std::to_string(Utilities::getWWWPort()) +
                  "/" + Utilities::getWWWAccessCode() + "/ to upload icons.zip.");
}

TEST_F(IconUploadViewControllerOnPhoneTest, AnArchiveWithTopLevelIconsReplacesAllEarlierIcons) {
    EXPECT_TRUE(d.tap("Upload icons.zip"));
    // The contents "25" and "50" are no pictures: an upload is accepted by the names of its
    // entries, and the bytes serve to check that each landed in its own file.
    const auto page = testenv::wifiUpload("icons.zip", zipOf({{"money.png", "25"}, {"money@2x.png", "50"}}));
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(status(), "Icons file uploaded. Please restart app.");
    // old.png is gone, so the new set replaces the folder instead of being merged into it. The
    // comparison depends on the order, in which '.' comes before '@'.
    EXPECT_EQ(fnd::Files::list(Utilities::theIconsDir()), (std::vector<std::string>{"money.png", "money@2x.png"}));
    EXPECT_EQ(testenv::fileText(icon("money@2x.png")), "50");

    // The screen no longer waits: a later upload changes nothing.
    testenv::wifiUpload("icons.zip", zipOf({{"other.png", "x"}}));
    EXPECT_EQ(fnd::Files::list(Utilities::theIconsDir()), (std::vector<std::string>{"money.png", "money@2x.png"}));
}

TEST_F(IconUploadViewControllerOnPhoneTest, ABadUploadLeavesTheIconsAsTheyWereAndTheScreenWaiting) {
    struct Case {
        const char* name;
        std::string fileName;
        std::string bytes;
        std::string status;
    };
    const std::string noPng = "Couldn't find a .png at the top level.";
    // The last case holds a valid a.png at the top level, yet one entry pointing outside the
    // folder is enough to refuse the whole archive. The user sees the same message as for an
    // archive without icons.
    const Case cases[] = {
        {"another name", "icon.zip", zipOf({{"a.png", "a"}}), "Uploaded file should have the name icons.zip"},
        {"icons only in a folder", "icons.zip", zipOf({{"set/a.png", "a"}, {"readme.txt", "r"}}), noPng},
        {"no archive", "icons.zip", "not a zip", noPng},
        {"an entry leaving the folder", "icons.zip", zipOf({{"a.png", "a"}, {"../../escape.png", "e"}}), noPng},
    };
    // Pressed once for all the cases, so each later upload also shows that the refusal before it
    // left the screen waiting.
    EXPECT_TRUE(d.tap("Upload icons.zip"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The web page answers 200 even for a refused file; the reason appears in the status line
        // of the screen.
        EXPECT_EQ(testenv::wifiUpload(c.fileName, c.bytes).status, 200);
        EXPECT_EQ(status(), c.status);
        // The old icon survives, so the folder may not be emptied before the archive has been
        // checked.
        EXPECT_EQ(fnd::Files::list(Utilities::theIconsDir()), std::vector<std::string>{"old.png"});
    }
    EXPECT_FALSE(fnd::Files::exists(fnd::Files::documentsPath("escape.png")));
    testenv::wifiUpload("icons.zip", zipOf({{"new.png", "n"}}));
    EXPECT_EQ(fnd::Files::list(Utilities::theIconsDir()), std::vector<std::string>{"new.png"});
}

}  // namespace
