// The institution list: one row per link with its counts, the download button against a loopback
// bank, and the way out of the secure area.
#include <gtest/gtest.h>

#include "Classes/ledger/exchange/SecureDB.h"
#include "Classes/screens/exchange/InstitutionCell.h"
#include "Classes/screens/exchange/InstitutionListVC.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/ui/NavigationController.h"
#include "ledger/exchange/BankImportTestSupport.h"
#include "ledger/exchange/LoopbackBank.h"
#include "support/ScreenFixture.h"

namespace {

using banktest::LoopbackBank;

class InstitutionListVCTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        checking_ = banktest::addAccount("Checking");
        // The secure database has to be open before link() can insert into SecureAccount.
        ASSERT_TRUE(SecureDB::openDB("Strong-Pass-2026"));
        // The access info for this guid names the loopback bank's own address, so that downloads
        // in these tests end up there.
        bank.setAccessInfo(LoopbackBank::kGuid, bank.ofxUrl());
    }
    void TearDown() override {
        // A fetch still running could want the secure database, so the fetches are waited for
        // before it is closed.
        FIFetch::waitUntilIdle();
        SecureDB::closeDataBase();
        ScreenFixture::TearDown();
    }
    // Inserts one link straight into SecureAccount. The three question marks take the account, the
    // type and the last download in this order; without a date an empty text is stored. The tests
    // find the row by the account's name, while the cell shows the fiName given here.
    void link(int account, int type, const char* lastFetch = nullptr) {
        ASSERT_TRUE(SecureDB::runBoundSql(
            "INSERT INTO SecureAccount(accountKey, accountType, fiName, guid, fiUser, fiPassword, fiAccount, "
            "fiRoutingNumber, fiBankAccountType, lastFetchDate) VALUES (?, ?, 'Example Bank', '1234-ab', 'ann', "
            "'pw', '1452687~7', '5472369148', 'CHECKING', ?);",
            {std::int64_t{account}, std::int64_t{type}, std::string(lastFetch ? lastFetch : "")}, ""));
    }
    void open() {
        // The password screen is the root beneath the list, so that Done has somewhere to return
        // to.
        nav_ = ui::NavigationController::withRoot(ScreenCatalogue::open("DCPasswordVC"));
        show(nav_);
        // An alert shown by the password screen would lie over the list, so it is closed before
        // the list is pushed.
        if (d.alert()) {
            ASSERT_TRUE(d.pressAlertButton("OK"));
        }
        list_ = ScreenCatalogue::open("InstitutionListVC");
        nav_->pushViewController(list_, false);
        fnd::RunLoop::main().runUntilIdle();
    }
    // Looks the cell up anew at each call, because a reload may replace it. The result is null
    // when there is no such row or the cell has another class, so the tests check it before using
    // it.
    InstitutionCell* row() { return dynamic_cast<InstitutionCell*>(d.cell("Checking")); }

    LoopbackBank bank;
    int checking_ = 0;
    std::shared_ptr<ui::NavigationController> nav_;
    std::shared_ptr<ui::ViewController> list_;
};

using InstitutionListVCOnPhoneTest = testenv::OnPhone<InstitutionListVCTest>;

TEST_P(InstitutionListVCTest, EachLinkShowsItsWaitingRows) {
    open();
    EXPECT_EQ(d.title(), "Institutions");
    EXPECT_EQ(d.cell("Checking"), nullptr) << "no link, no row";

    link(checking_, 1, "2026-12-01 08:30:00");
    // Rows 0 to 2 are ready and 3 to 6 need review, which gives the 3 and 4 expected below.
    for (int i = 0; i < 7; ++i)
        banktest::addPending(checking_, "DEBIT", "Row " + std::to_string(i), "-1.00", "20261201", i < 3 ? 'R' : 'U');
    // A processed row no longer counts: the cell says 7 downloaded, not 8.
    banktest::addPending(checking_, "DEBIT", "Done", "-1.00", "20261201", 'P');
    // The list is read again each time it comes back on screen.
    ASSERT_TRUE(list_->navigationItem().rightBarButtonItem()->press());
    EXPECT_EQ(d.title(), "Direct Connect");
    ASSERT_TRUE(d.back());
    ASSERT_NE(row(), nullptr);
    EXPECT_EQ(row()->institutionName()->text(), "Example Bank");
    EXPECT_EQ(row()->fetchedInfo()->text(), "7 Transactions downloaded");
    EXPECT_EQ(row()->readyToAddInfo()->text(), "3 Ready to process");
    EXPECT_EQ(row()->needsReviewInfo()->text(), "4 Needs review");
    EXPECT_EQ(row()->lastFetchDate()->text(), "Last download: 2026-12-01 08:30:00");

    ASSERT_TRUE(d.selectRow("Checking"));
    EXPECT_TRUE(d.exists("Institution")) << "the review list, with its way to the link";
}

TEST_F(InstitutionListVCOnPhoneTest, ADownloadCountsTheNewRowsOnceTheyAreParsed) {
    link(checking_, 1);
    // The reply must be in place before the tap, which sends the request; the sample statement
    // yields the three rows counted below.
    bank.setOFXReply(LoopbackBank::sample("ofxparse/fixtures/checking.ofx"));
    open();
    ASSERT_NE(row(), nullptr);
    // Taken before the tap and compared to the second afterwards, so the test relies on the
    // database clock not moving on during the download.
    const std::string now = value("SELECT datetime('now', 'localtime');");
    ASSERT_TRUE(d.tap("Download"));
    // The tap returns while the download is still under way, so the spinner can be seen here; it
    // is hidden again once the fetch is idle.
    EXPECT_FALSE(row()->activityIndicator()->isHidden());
    FIFetch::waitUntilIdle();
    EXPECT_TRUE(row()->activityIndicator()->isHidden());
    EXPECT_EQ(row()->fetchedInfo()->text(), "3 Transactions downloaded");
    EXPECT_EQ(row()->lastFetchDate()->text(), "Last download: " + now);
    EXPECT_FALSE(row()->fiInfo()->ofx) << "the statement is dropped once parsed";
}

TEST_F(InstitutionListVCOnPhoneTest, ADownloadWithoutBalanceEndsSilentlyAndChangesNothing) {
    link(checking_, 2, "2026-12-01 08:30:00");
    // The bank reports success, but the statement has an empty transaction list and no balance.
    bank.setOFXReply("<OFX><STATUS><CODE>0<SEVERITY>INFO</STATUS><BANKTRANLIST></BANKTRANLIST></OFX>");
    open();
    ASSERT_NE(row(), nullptr);
    ASSERT_TRUE(d.tap("Download"));
    FIFetch::waitUntilIdle();
    // Waits a second time after moving the clock by kCardRequestDelaySeconds, so that a request
    // held back for that long would have gone out as well. Even then the bank has received a
    // single post.
    d.advance(FIFetch::kCardRequestDelaySeconds);
    FIFetch::waitUntilIdle();
    EXPECT_EQ(bank.posts().size(), 1u);
    EXPECT_EQ(d.alert(), nullptr);
    EXPECT_TRUE(row()->activityIndicator()->isHidden());
    // The old date stays, since a download that brought nothing usable does not count as the last
    // one.
    EXPECT_EQ(row()->lastFetchDate()->text(), "Last download: 2026-12-01 08:30:00");
}

TEST_F(InstitutionListVCOnPhoneTest, DoneLeavesForTheMasterPassword) {
    open();
    ASSERT_TRUE(d.tap("Done"));
    // Just the password screen is left on the stack, so going back cannot lead into the list
    // again.
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
    EXPECT_EQ(d.title(), "Network Import");
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, InstitutionListVCTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
