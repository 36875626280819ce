/*
 * Drives the upload screen together with the HTTP server it offers: a test taps the upload button,
 * sends files to the server as a browser would, and looks at the alert, the message and the
 * folders. A finished statement moves from the web root into the Import folder, which is emptied
 * first. Other uploads stay in the web root and raise no alert.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/exchange/WiFiOFXUploadVC.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/ui/NavigationController.h"
#include "ledger/exchange/ExchangeTestSupport.h"
#include "support/ScreenFixture.h"

namespace {

class WiFiOFXUploadVCTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        show(ui::NavigationController::withRoot(ScreenCatalogue::open("WiFiOFXUploadVC")));
    }
    void TearDown() override {
        // The server and the notification center are shared by the whole process, so both are
        // cleared before the base fixture goes down; otherwise they would reach into the next
        // test.
        Utilities::stopHTTPServer();
        fnd::NotificationCenter::defaultCenter().reset();
        ScreenFixture::TearDown();
    }
    static std::vector<std::string> importFolder() { return fnd::Files::list(Utilities::theImportDir()); }
};

using WiFiOFXUploadVCOnPhoneTest = testenv::OnPhone<WiFiOFXUploadVCTest>;

TEST_F(WiFiOFXUploadVCOnPhoneTest, MovesEachUploadedStatementIntoTheEmptiedImportFolder) {
    EXPECT_EQ(d.title(), "OFX/CSV Upload");
    EXPECT_EQ(d.text("backupRestoreMessage"), "");
    EXPECT_TRUE(d.tap("Upload OFX/QFX/CSV file"));
    EXPECT_EQ(d.text("backupRestoreMessage"),
              "1. From your computer, point your browser at: http://127.0.0.1:" +
                  std::to_string(Utilities::getWWWPort()) + "/" + Utilities::getWWWAccessCode() +
                  "/\n2. On your computer, navigate to the directory containing the OFX/QFX/CSV file, select the file, "
                  "and click the upload button.");

    EXPECT_EQ(testenv::wifiUpload("first.ofx", "OFXHEADER:100").status, 200);
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->title(), "OFX/QFX/CSV data loaded");
    EXPECT_TRUE(d.pressAlertButton("OK"));
    EXPECT_EQ(d.text("backupRestoreMessage"), "OFX/QFX/CSV data uploaded.");
    EXPECT_EQ(importFolder(), std::vector<std::string>{"first.ofx"});

    EXPECT_EQ(testenv::wifiUpload("second.CSV", "Date,Description,Amount\n").status, 200);
    EXPECT_TRUE(d.pressAlertButton("OK"));
    // The first statement has been replaced, not joined, by the second.
    EXPECT_EQ(importFolder(), std::vector<std::string>{"second.CSV"});
    EXPECT_FALSE(fnd::Files::exists(fnd::Files::join(Utilities::getWWWRoot(), "second.CSV")));
}

// A statement cut off on its way is never offered, even when it would sort after the next: the whole
// upload that follows is the one the Import folder holds, under its name.
TEST_F(WiFiOFXUploadVCOnPhoneTest, AStatementCutOffOnItsWayIsNeverOffered) {
    EXPECT_TRUE(d.tap("Upload OFX/QFX/CSV file"));
    std::string statement = "Date,Description,Amount\n";
    // The day i % 28 + 1 stays between 1 and 28, so each date is valid: i = 27 gives 28 and i = 28
    // gives 01.
    for (int i = 1; i <= 200; ++i) statement += fnd::format("2026-12-%02d,Bakery,-%d.50\n", i % 28 + 1, i);

    EXPECT_TRUE(testenv::cutUpload("later.csv", statement));
    EXPECT_FALSE(d.alert());
    EXPECT_EQ(testenv::wifiUpload("earlier.csv", statement).status, 200);
    EXPECT_TRUE(d.pressAlertButton("OK"));
    EXPECT_EQ(importFolder(), std::vector<std::string>{"earlier.csv"});
    EXPECT_EQ(testenv::fileText(fnd::Files::join(Utilities::theImportDir(), "earlier.csv")), statement);
    // Neither the cut upload nor the moved one has left anything beside the logo.
    EXPECT_EQ(fnd::Files::list(Utilities::getWWWRoot()), std::vector<std::string>{"logo.png"});
}

TEST_F(WiFiOFXUploadVCOnPhoneTest, OtherFilesStayInTheWebRoot) {
    EXPECT_TRUE(d.tap("Upload OFX/QFX/CSV file"));
    // The mixed-case ending "Ofx" counts as no statement, just like a text file. The upload itself
    // still succeeds with 200.
    for (const char* name : {"data.Ofx", "notes.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(testenv::wifiUpload(name, "x").status, 200);
        EXPECT_FALSE(d.alert());
        EXPECT_TRUE(fnd::Files::exists(fnd::Files::join(Utilities::getWWWRoot(), name)));
    }
    EXPECT_TRUE(importFolder().empty());
}

}  // namespace
