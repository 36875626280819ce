// The linking form against a loopback bank: checks before anything is sent, the account list's
// three outcomes, the link stored only after a first statement arrived, editing and deleting.
#include <gtest/gtest.h>

#include "Classes/ledger/exchange/SecureDB.h"
#include "Classes/screens/exchange/AddInstitutionVC.h"
#include "Classes/screens/exchange/InstitutionListVC.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/ui/NavigationController.h"
#include "ledger/exchange/BankImportTestSupport.h"
#include "ledger/exchange/LoopbackBank.h"
#include "support/ScreenFixture.h"

namespace {

using banktest::LoopbackBank;

// The second entry can be picked from the directory like the first, but its guid of 0 makes the
// form treat it as no institution at all.
constexpr const char* kDirectory = R"([{"name":"Example Bank","subTitle":"Springfield","guid":"1234-ab"},)"
                                   R"({"name":"Zero Bank","subTitle":"Nowhere","guid":"0"}])";

// Wraps account entries in a reply whose sign-on and account-list parts both report success. With
// an empty argument it is a successful answer that lists no account, which makes the form ask for
// the number.
std::string listing(const std::string& accounts) {
    return "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS></SONRS></SIGNONMSGSRSV1>"
           "<SIGNUPMSGSRSV1><ACCTINFOTRNRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><ACCTINFORS>" +
           accounts + "</ACCTINFORS></ACCTINFOTRNRS></SIGNUPMSGSRSV1></OFX>";
}

// The account number, routing number and type given here are what the stored link must contain
// when nothing is typed by hand.
const std::string kOneBankAccount = listing(
    "<ACCTINFO><DESC>Checking<BANKACCTINFO><BANKACCTFROM><BANKID>5472369148<ACCTID>1452687~7<ACCTTYPE>CHECKING"
    "</BANKACCTFROM></BANKACCTINFO></ACCTINFO>");

class AddInstitutionVCTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        checking_ = banktest::addAccount("Checking");
        // The link is kept in this store, so it must be open before a form is shown. A failed
        // ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(SecureDB::openDB("Strong-Pass-2026"));
        bank.setAccessInfo(LoopbackBank::kGuid, bank.ofxUrl());
        bank.setDirectory(kDirectory);
        // The default answer for the account list. No statement is set here, so a test that
        // expects a link to succeed has to set one before it saves.
        bank.setAccountListReply(kOneBankAccount);
    }
    void TearDown() override {
        // A request still under way could finish after the store is closed and try to write its
        // result there, so the fixture waits first.
        FIFetch::waitUntilIdle();
        SecureDB::closeDataBase();
        ScreenFixture::TearDown();
    }
    // The institution list with the form pushed on it, as the add button opens it.
    void openList() {
        nav_ = ui::NavigationController::withRoot(ScreenCatalogue::open("InstitutionListVC"));
        show(nav_);
    }
    // Without an argument the form starts a new link; with one it edits that link. The link is
    // handed over before the push, so that the form has it by the time it is shown.
    void openForm(std::shared_ptr<FIInfo> link = nullptr) {
        openList();
        form_ = ScreenCatalogue::open<AddInstitutionVC>("AddInstitutionVC");
        form_->account = std::move(link);
        nav_->pushViewController(form_, false);
        fnd::RunLoop::main().runUntilIdle();
    }
    // An ASSERT in a helper like this marks the test as failed but returns only from the helper,
    // so the test itself goes on.
    void pickAccount(const std::string& name) {
        ASSERT_TRUE(d.tap("Choose Account"));
        ASSERT_TRUE(d.selectRow(name));
    }
    void pickInstitution(const std::string& name) {
        ASSERT_TRUE(d.tap("Choose Institution"));
        // The directory comes from the bank over a connection; its rows can be picked only once it
        // has arrived.
        FIFetch::waitUntilIdle();
        ASSERT_TRUE(d.selectRow(name));
        ASSERT_TRUE(d.tap("Select"));
    }
    void fillLogin(const std::string& user, const std::string& password) {
        ASSERT_TRUE(d.type("username", user));
        ASSERT_TRUE(d.type("password", password));
    }
    // Returns when the requests have ended, so a test that wants to see the form while one is
    // under way taps Save itself.
    void save() {
        ASSERT_TRUE(d.tap("Save"));
        FIFetch::waitUntilIdle();
    }
    std::string status() { return d.text("status"); }
    // Reads one value and names no account, so it suits tests that leave at most one link in the
    // table. Several columns are joined with '|' by the caller.
    static std::string stored(const std::string& columns) {
        return SecureDB::getSingleValueFromSql("SELECT " + columns + " FROM SecureAccount;", "");
    }
    bool formShown() const { return nav_->topViewController() == form_; }

    LoopbackBank bank;
    int checking_ = 0;
    std::shared_ptr<ui::NavigationController> nav_;
    std::shared_ptr<AddInstitutionVC> form_;
};

using AddInstitutionVCOnPhoneTest = testenv::OnPhone<AddInstitutionVCTest>;

TEST_P(AddInstitutionVCTest, ABankThatListsOneAccountIsLinkedAndItsStatementWaitsForReview) {
    openForm();
    EXPECT_EQ(d.title(), "Direct Connect");
    // The number is not asked for at first, because the bank's own list may supply it.
    EXPECT_FALSE(d.exists("accountNumber"));
    pickAccount("Checking");
    pickInstitution("Example Bank");
    EXPECT_EQ(d.text("institutionName"), "Example Bank");
    fillLogin("ann", "it's-a-secret");
    bank.setOFXReply(LoopbackBank::sample("ofxparse/fixtures/checking.ofx"));

    // Tapped directly instead of through save(), so that the form can be examined before the
    // answers arrive.
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(status(), "Validating Account...");
    EXPECT_TRUE(form_->requestInFlight());
    EXPECT_FALSE(d.tap("Save")) << "Save is off while the request is under way";
    FIFetch::waitUntilIdle();

    EXPECT_FALSE(formShown());
    // One post asks for the account list and the second for the statement of the account found in
    // it.
    EXPECT_EQ(bank.posts().size(), 2u);
    // Joining a NULL with || makes the whole text NULL, so this also shows that no column was left
    // unset. Of the fetch date only its presence is compared, as 1, since its value depends on
    // when the statement came. The apostrophe in the password must come back unchanged.
    EXPECT_EQ(stored("accountKey || '|' || accountType || '|' || fiName || '|' || guid || '|' || fiUser || '|' || "
                     "fiPassword || '|' || fiAccount || '|' || fiRoutingNumber || '|' || fiBankAccountType || '|' || "
                     "(lastFetchDate IS NOT NULL)"),
              std::to_string(checking_) + "|1|Example Bank|1234-ab|ann|it's-a-secret|1452687~7|5472369148|CHECKING|1");
    EXPECT_EQ(value("SELECT count(*) FROM FITrans WHERE accountKey = " + std::to_string(checking_) +
                    " AND processState = 'U';"),
              "3");
    // The list shows the link with its waiting rows.
    EXPECT_TRUE(d.exists("3 Transactions downloaded"));
}

TEST_F(AddInstitutionVCOnPhoneTest, EachMissingPieceIsNamedAndNothingIsSent) {
    // Links Checking beforehand, so that choosing it in the last case is refused as a duplicate.
    SecureDB::runSql("INSERT INTO SecureAccount(accountKey, accountType, fiName, guid) VALUES (" +
                         std::to_string(checking_) + ", 1, 'Example Bank', '1234-ab');",
                     "");
    const int savings = banktest::addAccount("Savings");
    openForm();
    struct Case {
        const char* name;
        std::function<void()> fill;
        const char* status;
    } const cases[] = {
        {"no institution", [] {}, "Institution required"},
        {"institution with guid 0", [&] { pickInstitution("Zero Bank"); }, "Institution required"},
        {"no user name", [&] { pickInstitution("Example Bank"); }, "User Name required"},
        {"no password", [&] { ASSERT_TRUE(d.type("username", "ann")); }, "Password required"},
        {"no ledger account", [&] { ASSERT_TRUE(d.type("password", "pw")); }, "Account required"},
        {"account already linked", [&] { pickAccount("Checking"); }, "Duplicate Setting for Account"},
    };
    // The cases build on each other: the form stays open and each fill adds one piece, so that the
    // next missing one is named. Their order follows the order of the form's checks and cannot be
    // changed freely.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fill();
        save();
        EXPECT_EQ(status(), c.status);
        EXPECT_TRUE(bank.posts().empty());
    }
    // Savings has no link yet, which removes the last obstacle; now the requests go out.
    pickAccount("Savings");
    save();
    EXPECT_EQ(bank.posts().size(), 2u) << "the account list, then the statement";
    EXPECT_EQ(status(), "Account validation failed.") << "the bank has no statement to give";
    (void)savings;
}

TEST_P(AddInstitutionVCTest, SeveralListedAccountsArePickedFromTheSelectAccountList) {
    bank.setAccountListReply(LoopbackBank::sample("ofxparse/fixtures/account_listing_aggregation.ofx"));
    openForm();
    pickAccount("Checking");
    pickInstitution("Example Bank");
    fillLogin("ann", "pw");
    // With several accounts listed, saving stops at a list to choose from, and the statement is
    // not requested until a row is picked.
    save();
    EXPECT_EQ(d.title(), "Select Account");
    for (const char* shown : {"0000000001", "USAA SAVINGS", "0000000002", "00000000000003", "4111111111111111"})
        EXPECT_TRUE(d.exists(shown)) << shown;

    bank.setOFXReply(LoopbackBank::sample("ofxparse/fixtures/checking.ofx"));
    ASSERT_TRUE(d.selectRow("0000000002"));
    EXPECT_TRUE(formShown());
    // Read before waiting, while the statement request started by the choice is still under way.
    EXPECT_EQ(status(), "Attempting to fetch transactions..");
    FIFetch::waitUntilIdle();
    EXPECT_FALSE(formShown());
    // Nothing but the login was typed, so the account type and routing number must have come from
    // the bank's listing.
    EXPECT_EQ(stored("fiAccount || '|' || fiBankAccountType || '|' || fiRoutingNumber"),
              "0000000002|CHECKING|314074269");
    // The last post must ask for the chosen account and not for the first one listed.
    EXPECT_NE(bank.posts().back().find("<ACCTID>0000000002\r\n<ACCTTYPE>CHECKING"), std::string::npos);
}

TEST_F(AddInstitutionVCOnPhoneTest, WithoutAnAccountListTheTypedNumberDecidesBankOrCard) {
    struct Case {
        const char* name;
        const char* routing;
        const char* statement;
        int type;
    } const cases[] = {
        {"with a routing number: a bank", "5472369148", "ofxparse/fixtures/checking.ofx", 1},
        {"without one: a card", "", "ofxparse/fixtures/anzcc.ofx", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round links Checking again, which the duplicate check would refuse if the link of
        // the previous round were still there.
        SecureDB::runSql("DELETE FROM SecureAccount;", "");
        bank.setAccountListReply(listing(""));
        openForm();
        pickAccount("Checking");
        pickInstitution("Example Bank");
        fillLogin("ann", "pw");
        // The first save only finds that the bank lists nothing and brings up the number field;
        // the second, after typing, validates the account.
        save();
        EXPECT_EQ(status(), "Please enter account number");
        EXPECT_TRUE(d.exists("accountNumber"));
        ASSERT_TRUE(d.type("accountNumber", "1452687~7"));
        // Tests the first character, so the empty routing number of the card case leaves the field
        // untouched.
        if (*c.routing) {
            ASSERT_TRUE(d.type("routingNumber", c.routing));
        }
        bank.setOFXReply(LoopbackBank::sample(c.statement));
        save();
        // A card's statement request is held back for this many seconds, so time is moved on and
        // the request then waited for. The bank case goes through the same steps without needing
        // them.
        d.advance(FIFetch::kCardRequestDelaySeconds);
        FIFetch::waitUntilIdle();
        EXPECT_FALSE(formShown());
        // For the card this is "2|1452687~7|": the routing number is stored as an empty text,
        // since a NULL would blank the whole value.
        EXPECT_EQ(stored("accountType || '|' || fiAccount || '|' || fiRoutingNumber"),
                  std::to_string(c.type) + "|1452687~7|" + c.routing);
    }
}

TEST_F(AddInstitutionVCOnPhoneTest, AFailedOrUnsupportedAccountLinksNothing) {
    struct Case {
        const char* name;
        std::string listingReply;
        std::string statement;
        const char* status;
    } const cases[] = {
        {"investment account",
         listing("<ACCTINFO><DESC>Brokerage<INVACCTINFO><INVACCTFROM><BROKERID>b.com<ACCTID>77</INVACCTFROM>"
                 "</INVACCTINFO></ACCTINFO>"),
         "", "Brokerage accounts currently not supported."},
        {"statement without balance", kOneBankAccount, "<OFX><STATUS><CODE>0</STATUS></OFX>",
         "Account validation failed."},
    };
    // A new form is opened for each case, so a status left by the previous one cannot satisfy the
    // check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openForm();
        pickAccount("Checking");
        pickInstitution("Example Bank");
        fillLogin("ann", "pw");
        // Replaced after the institution was picked but before saving, which is when the account
        // list is requested. The second case gets past the list and fails on a reply that reports
        // success but holds no statement.
        bank.setAccountListReply(c.listingReply);
        bank.setOFXReply(c.statement);
        save();
        EXPECT_TRUE(formShown());
        EXPECT_EQ(status(), c.status);
        EXPECT_FALSE(form_->requestInFlight()) << "the form can be saved again";
        EXPECT_EQ(stored("count(*)"), "0");
        EXPECT_EQ(value("SELECT count(*) FROM FITrans;"), "0");
    }
}

TEST_F(AddInstitutionVCOnPhoneTest, ALinkThatCannotBeStoredIsReportedAndNothingIsParsed) {
    openForm();
    pickAccount("Checking");
    pickInstitution("Example Bank");
    fillLogin("ann", "pw");
    bank.setOFXReply(LoopbackBank::sample("ofxparse/fixtures/checking.ofx"));
    // The store refuses the link (its table is gone), after the duplicate check has passed.
    SecureDB::runSql("ALTER TABLE SecureAccount RENAME TO Gone;", "");
    // The substitute table has the accountKey column the duplicate check looks for, but none for
    // the institution or login, so the check passes and storing the link fails.
    SecureDB::runSql("CREATE TABLE SecureAccount (key INTEGER PRIMARY KEY, accountKey INTEGER);", "");
    save();
    EXPECT_TRUE(formShown());
    EXPECT_EQ(status(), "The institution could not be saved.");
    // The statement had arrived, but its transactions may be added only once the link is stored;
    // otherwise rows would wait for an account without a link.
    EXPECT_EQ(value("SELECT count(*) FROM FITrans;"), "0");
}

TEST_P(AddInstitutionVCTest, AnExistingLinkIsEditedInPlaceAndDeleted) {
    // The password is bound as a parameter because its apostrophe would end a quoted SQL text.
    SecureDB::runBoundSql(
        "INSERT INTO SecureAccount(accountKey, accountType, fiName, guid, fiUser, fiPassword, fiAccount, "
        "fiRoutingNumber, fiBankAccountType) VALUES (?, 1, 'Example Bank', '1234-ab', 'ann', ?, '1452687~7', "
        "'5472369148', 'SAVINGS');",
        {std::int64_t{checking_}, std::string("o'ld")}, "");
    // Built by hand to match the row just inserted, as the form receives the link from its caller.
    auto link = std::make_shared<FIInfo>();
    link->accountKey = checking_;
    link->name = "Checking";
    link->accountType = 1;
    link->fiName = "Example Bank";
    link->guid = "1234-ab";
    link->user = "ann";
    link->password = "o'ld";
    link->account = "1452687~7";
    link->routingNumber = "5472369148";
    link->bankAccountType = "SAVINGS";
    openForm(link);
    EXPECT_EQ(d.text("password"), "o'ld");
    EXPECT_TRUE(d.find<ui::TextField>("password")->isSecureTextEntry());
    EXPECT_TRUE(d.exists("trashcanButon"));

    ASSERT_TRUE(d.clearText("password"));
    // The apostrophe tries the storing of the link, the other characters the request: <, & and >
    // must be sent as entities there, yet be stored as typed.
    ASSERT_TRUE(d.type("password", "n'ew<&>"));
    bank.setOFXReply(LoopbackBank::sample("ofxparse/fixtures/checking.ofx"));
    save();
    EXPECT_FALSE(formShown());
    ASSERT_EQ(bank.posts().size(), 1u) << "a typed account is validated directly";
    EXPECT_NE(bank.posts()[0].find("<USERPASS>n'ew&lt;&amp;&gt;\r\n"), std::string::npos);
    // A count of 1 shows that the row was updated and no second one added. The type SAVINGS, not
    // touched in the form, must be kept.
    EXPECT_EQ(stored("count(*) || '|' || fiPassword || '|' || fiBankAccountType"), "1|n'ew<&>|SAVINGS");

    // Deleted from the review list's Institution button: the list, left without a link, closes too.
    openList();
    ASSERT_TRUE(d.selectRow("Checking"));
    ASSERT_TRUE(d.tap("Institution"));
    EXPECT_EQ(d.title(), "Direct Connect");
    ASSERT_TRUE(d.tap("trashcanButon"));
    ASSERT_TRUE(d.pressSheetButton("OK"));
    // Lets the closing of the form and of the list beneath it finish before the screens are
    // counted.
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(stored("count(*)"), "0");
    // Only the institution list, the root, is left of the three screens that were open.
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
    EXPECT_EQ(d.title(), "Institutions");
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, AddInstitutionVCTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
