// The OFX client against a loopback HTTPS bank: the exact request texts, each reply's outcome, the
// card request's wait, the site-data look-ups, and the parse of a downloaded statement.
#include <gtest/gtest.h>

#include <regex>

#include "Classes/ledger/exchange/SecureDB.h"
#include "Classes/screens/exchange/FIFetch.h"
#include "Platform/foundation/Compression.h"
#include "Platform/foundation/RunLoop.h"
#include "ledger/exchange/BankImportTestSupport.h"
#include "ledger/exchange/LoopbackBank.h"
#include "support/ScreenFixture.h"

namespace {

using banktest::LoopbackBank;

// One object stands in for the four delegate interfaces and keeps the latest result. The counter
// is shared by all callbacks, so a request answered twice, or not at all, shows up as a count
// other than 1. A test that sends several requests resets it before each one.
struct Recorder : FetchAccountsListDelegate, FetchAccountDataDelegate, FetchFIListDelegate, ProcessOFXDelegate {
    int answers = 0;
    bool success = false;
    std::optional<std::vector<FIAccount>> list;
    std::optional<std::string> directory;
    void accountListFetchComplete(const std::shared_ptr<FIInfo>&, const std::optional<std::vector<FIAccount>>& l,
                                  bool ok) override {
        ++answers;
        list = l;
        success = ok;
    }
    void accountDataFetchComplete(const std::shared_ptr<FIInfo>&, bool ok) override {
        ++answers;
        success = ok;
    }
    void fiListFetchComplete(const std::optional<std::string>& text, bool ok) override {
        ++answers;
        directory = text;
        success = ok;
    }
    void ofxProcessComplete(bool ok) override {
        ++answers;
        success = ok;
    }
};

// The public sample statement without its balances.
std::string withoutBalances(std::string text) {
    // Handles each aggregate on its own. The erased length reaches past the closing tag: "</" and
    // ">" add 3 to the name, so "</LEDGERBAL>" counts 9 + 3 = 12 characters. An aggregate that
    // lacks its opening or closing tag stays in the text, because both positions must be found
    // before anything is cut.
    for (const char* aggregate : {"LEDGERBAL", "AVAILBAL"}) {
        const auto begin = text.find(std::string("<") + aggregate + ">");
        const auto end = text.find(std::string("</") + aggregate + ">");
        if (begin != std::string::npos && end != std::string::npos)
            text.erase(begin, end + std::string(aggregate).size() + 3 - begin);
    }
    return text;
}

// Identifiers differ on each run, so they are masked before whole request texts are compared. The
// pattern accepts upper-case hex digits only; an identifier in lower case would stay as it is and
// fail the comparison.
std::string normalisedUUIDs(const std::string& text) {
    static const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    return std::regex_replace(text, uuid, "UUID");
}

class FIFetchTest : public testenv::ScreenFixture {
protected:
    // The base set-up runs first because exec needs its database. A tranDownloadPeriod of 0 fixes
    // the start date that the request texts expect, and a test that needs a longer period changes
    // the setting itself. The info fields describe a complete checking login, so each test alters
    // only what it is about.
    void SetUp() override {
        testenv::ScreenFixture::SetUp();
        exec("UPDATE Settings SET tranDownloadPeriod = 0;");
        bank.setAccessInfo(LoopbackBank::kGuid, bank.ofxUrl());
        info->fiName = "Example Bank";
        info->guid = LoopbackBank::kGuid;
        info->user = "ann";
        info->password = "secret-1";
        info->account = "1452687~7";
        info->routingNumber = "5472369148";
        info->bankAccountType = "CHECKING";
        info->accountType = 1;
    }
    // The order matters: work still running may use the databases, the bank and the shared
    // objects, so it must finish before SecureDB is closed and the base fixture is taken down. The
    // bank itself is a member and is destroyed only after this method returns.
    void TearDown() override {
        FIFetch::waitUntilIdle();
        SecureDB::closeDataBase();
        testenv::ScreenFixture::TearDown();
    }
    // Returns only once the fetch has gone idle, so the recorder, info->ofx and the bank's posts
    // can be read straight afterwards. Tests that must act while a fetch is under way call FIFetch
    // directly instead.
    void fetchBank() {
        FIFetch::fetchBankAccountTransactions(info, recorder);
        FIFetch::waitUntilIdle();
    }
    // Joins title and message so that one comparison covers both. With no alert open the result is
    // empty, which lets the case tables write "" for "nothing was shown".
    std::string alertText() {
        auto* alert = d.alert();
        return alert ? alert->title() + " | " + alert->message() : "";
    }

    LoopbackBank bank;
    // Shared with FIFetch: the downloaded statement comes back in its ofx field, and
    // processOFXAsync later reads it from there.
    std::shared_ptr<FIInfo> info = std::make_shared<FIInfo>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// The user, password and organisation contain <, > and &, so the expected texts also prove that
// all three characters are escaped in the sign-on block. The expected strings are complete,
// including the CRLF line ends, so any added, missing or reordered tag fails here.
TEST_P(FIFetchTest, EachRequestIsSentAsThisExactText) {
    info->user = "ann<&>";
    info->password = "p&ss<w>rd";
    bank.setAccessInfo(LoopbackBank::kGuid, bank.ofxUrl(), "Example & Co", "1001");
    bank.setOFXReply(LoopbackBank::sample("ofxparse/fixtures/checking.ofx"));
    auto signOn = [](const std::string& time) {
        return std::string(
                   "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:"
                   "1252\r\n"
                   "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:UUID\r\n\r\n<OFX>\r\n<SIGNONMSGSRQV1>\r\n<SONRQ>"
                   "\r\n"
                   "<DTCLIENT>") +
               time +
               "\r\n<USERID>ann&lt;&amp;&gt;\r\n<USERPASS>p&amp;ss&lt;w&gt;rd\r\n<LANGUAGE>ENG\r\n"
               "<FI>\r\n<ORG>Example &amp; Co\r\n<FID>1001\r\n</FI>\r\n<APPID>QWIN\r\n<APPVER>1900\r\n</SONRQ>\r\n"
               "</SIGNONMSGSRQV1>\r\n";
    };

    // Read once and used for both of the first two requests, so the clock must stand still until
    // the test advances it. The value goes into DTCLIENT as fourteen digits.
    const std::string sent = value("SELECT strftime('%Y%m%d%H%M%S', 'now');");
    FIFetch::getAccountList(info, recorder);
    FIFetch::waitUntilIdle();
    fetchBank();
    // Worked out before the clock moves, as the current time plus three seconds. It matches only
    // if the card request takes its time when it is built after the delay, not when the fetch was
    // asked for.
    const std::string cardBuilt = value("SELECT strftime('%Y%m%d%H%M%S', 'now', '+3 seconds');");
    FIFetch::fetchCreditCardTransactions(info, recorder);
    FIFetch::waitUntilIdle();
    // The wait before this line lets the access data arrive, which is what starts the delay.
    // Advancing earlier would use up the time before the delay began. The wait that follows lets
    // the request go out.
    d.advance(FIFetch::kCardRequestDelaySeconds);
    FIFetch::waitUntilIdle();

    const auto posts = bank.posts();
    ASSERT_EQ(posts.size(), 3u);
    // Masking hides whether identifiers are really new, so the later comparison of two prefixes
    // checks that. Their 260 characters reach just past the escaped user name: NEWFILEUID lies
    // inside them, TRNUID lies beyond them, and DTCLIENT is the same in both, so only the file
    // identifier can make them differ.
    EXPECT_EQ(normalisedUUIDs(posts[0]), signOn(sent) +
                                             "<SIGNUPMSGSRQV1>\r\n<ACCTINFOTRNRQ>\r\n<TRNUID>UUID\r\n<CLTCOOKIE>4\r\n"
                                             "<ACCTINFORQ><DTACCTUP>19700101000000\r\n</ACCTINFORQ>\r\n"
                                             "</ACCTINFOTRNRQ>\r\n</SIGNUPMSGSRQV1>\r\n</OFX>\r\n");
    EXPECT_EQ(normalisedUUIDs(posts[1]),
              signOn(sent) +
                  "<BANKMSGSRQV1>\r\n<STMTTRNRQ>\r\n<TRNUID>UUID\r\n<CLTCOOKIE>4\r\n<STMTRQ>\r\n<BANKACCTFROM>\r\n"
                  "<BANKID>5472369148\r\n<ACCTID>1452687~7\r\n<ACCTTYPE>CHECKING\r\n</BANKACCTFROM>\r\n<INCTRAN>\r\n"
                  "<DTSTART>20261101\r\n<INCLUDE>Y\r\n</INCTRAN>\r\n</STMTRQ>\r\n</STMTTRNRQ>\r\n</BANKMSGSRQV1>\r\n"
                  "</OFX>\r\n");
    // The card request is built three seconds after its access data arrived.
    EXPECT_EQ(normalisedUUIDs(posts[2]),
              signOn(cardBuilt) +
                  "<CREDITCARDMSGSRQV1>\r\n<CCSTMTTRNRQ>\r\n<TRNUID>UUID\r\n<CLTCOOKIE>4\r\n<CCSTMTRQ>\r\n"
                  "<CCACCTFROM>\r\n<ACCTID>1452687~7\r\n</CCACCTFROM>\r\n<INCTRAN>\r\n<DTSTART>20261101\r\n"
                  "<INCLUDE>Y\r\n</INCTRAN>\r\n</CCSTMTRQ>\r\n</CCSTMTTRNRQ>\r\n<CCSTMTENDTRNRQ>\r\n<TRNUID>UUID\r\n"
                  "<CCSTMTENDRQ>\r\n<CCACCTFROM>\r\n<ACCTID>1452687~7\r\n</CCACCTFROM>\r\n</CCSTMTENDRQ>\r\n"
                  "</CCSTMTENDTRNRQ>\r\n</CREDITCARDMSGSRQV1>\r\n</OFX>\r\n");
    // Three requests, three new file identifiers.
    EXPECT_NE(posts[0].substr(0, 260), posts[1].substr(0, 260));

    // The guid goes into the site-data address percent-encoded.
    info->guid = "a b/../x?y";
    // The slashes and the question mark must be encoded too. Left bare, "/../" would change the
    // path and "?" would start a query; encoded, the whole guid stays a single path segment before
    // ".json".
    EXPECT_EQ(FIFetch::accessInfoURL(info->guid), bank.baseUrl() + "/siteData/a%20b%2F..%2Fx%3Fy.json");
}

TEST_P(FIFetchTest, TheInstitutionBlockFollowsTheAccessData) {
    struct Case {
        const char* name;
        const char* fid;
        bool omit;
        // These blocks use bare line feeds, while the texts that reach the bank have CRLF:
        // accountInfoRequest gives the text before its line ends are converted.
        const char* block;
    } const cases[] = {
        {"org and fid", "1001", false, "<LANGUAGE>ENG\n<FI>\n<ORG>Example Bank\n<FID>1001\n</FI>\n<APPID>"},
        {"org alone", "", false, "<LANGUAGE>ENG\n<FI>\n<ORG>Example Bank\n</FI>\n<APPID>"},
        {"left out", "1001", true, "<LANGUAGE>ENG\n<APPID>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, so the organisation, fid and omit flag of one case reach neither the next case
        // nor the shared info used by the download below. An empty fid drops only its own line,
        // whereas omitFITag drops the whole block even though a fid is given.
        FIInfo login = *info;
        login.org = "Example Bank";
        login.fid = c.fid;
        login.omitFITag = c.omit;
        EXPECT_NE(FIFetch::accountInfoRequest(login, {}).find(c.block), std::string::npos);
    }
    // The bank's start date goes back tranDownloadPeriod further months.
    exec("UPDATE Settings SET tranDownloadPeriod = 2;");
    bank.setOFXReply(LoopbackBank::sample("ofxparse/fixtures/checking.ofx"));
    fetchBank();
    ASSERT_EQ(bank.posts().size(), 1u);
    // With a period of 0 the start date is 20261101; two further months back from that gives
    // 20260901.
    EXPECT_NE(bank.posts()[0].find("<DTSTART>20260901\r\n"), std::string::npos);
}

// A reply fails on a STATUS of severity ERROR anywhere, or on a failing last STATUS that is no
// warning; a sign-on that only informs or warns beside a good statement is alerted and passes.
TEST_P(FIFetchTest, AStatementFailsOnAnErrorAndPassesBesideASignOnWarning) {
    const std::string statement = LoopbackBank::sample("ofxparse/fixtures/checking.ofx");
    // Edits the first CODE and the first SEVERITY, which belong to the sign-on because it comes
    // before the statement. The lengths 7 and 14 are those of "<CODE>0" and "<SEVERITY>INFO". If
    // the sample lacked either text, replace would throw instead of quietly testing an unchanged
    // reply.
    auto signOn = [&](const std::string& code, const std::string& severity) {
        std::string reply = statement;
        reply.replace(reply.find("<CODE>0"), 7, "<CODE>" + code + "\n<MESSAGE>Password expires soon");
        reply.replace(reply.find("<SEVERITY>INFO"), 14, "<SEVERITY>" + severity);
        return reply;
    };
    std::string statementWarns = statement;
    // The search starts at the statement response, so it passes over the sign-on's status. The
    // severity is then sought from this same position, which keeps code and severity in one
    // STATUS.
    const auto second = statementWarns.find("<CODE>0", statementWarns.find("<STMTTRNRS>"));
    statementWarns.replace(second, 7, "<CODE>2028\n<MESSAGE>Some transactions left out");
    statementWarns.replace(statementWarns.find("<SEVERITY>INFO", second), 14, "<SEVERITY>WARN");
    // A good card statement followed by a failing closing part, to show that an error after the
    // statement still fails the reply. The added STATUS has no MESSAGE, so the expected alert ends
    // right after "2000: ".
    std::string cardClosingFails = LoopbackBank::sample("ofxparse/fixtures/anzcc.ofx");
    cardClosingFails.replace(cardClosingFails.rfind("</OFX>"), 6,
                             "<CCSTMTENDTRNRS><STATUS><CODE>2000<SEVERITY>ERROR</STATUS></CCSTMTENDTRNRS></OFX>");
    struct Case {
        const char* name;
        std::string reply;
        bool success;
        const char* alert;
    } const cases[] = {
        {"public sample statement", statement, true, ""},
        {"failing sign-on", LoopbackBank::sample("ofxparse/fixtures/signon_fail.ofx"), false,
         "ERROR from Example Bank | 15500: Your request could not be processed because you supplied an invalid "
         "identification code or your password was incorrect"},
        {"failing statement", LoopbackBank::sample("ofxparse/fixtures/error_message.ofx"), false,
         "ERROR from Example Bank | 2000: General Server Error"},
        {"failing sign-on (INFO), passing statement", signOn("15500", "INFO"), true,
         "INFO from Example Bank | 15500: Password expires soon"},
        {"sign-on warning, passing statement", signOn("15510", "WARN"), true,
         "WARN from Example Bank | 15510: Password expires soon"},
        {"sign-on error beside a statement with a balance", signOn("15500", "ERROR"), false,
         "ERROR from Example Bank | 15500: Password expires soon"},
        {"statement warning", statementWarns, true, "WARN from Example Bank | 2028: Some transactions left out"},
        {"card statement passing, closing information failing", cardClosingFails, false,
         "ERROR from Example Bank | 2000: "},
        {"no balance", withoutBalances(statement), false, ""},
        {"wrong content", "<html><body>Service unavailable</body></html>", false, ""},
        {"no reply text", "", false, ""},
    };
    // Each reply answers a bank statement request, the card sample included, so the outcome here
    // depends on the reply's content and not on the kind of request. Replies without a balance or
    // without OFX content fail with no alert, since they carry no failing status to quote.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bank.setOFXReply(c.reply);
        // The info object is shared by all cases. Without this reset, a statement kept from an
        // earlier success would still be there after a failing case and has_value would be wrong.
        info->ofx.reset();
        recorder->answers = 0;
        fetchBank();
        EXPECT_EQ(recorder->answers, 1);
        EXPECT_EQ(recorder->success, c.success);
        EXPECT_EQ(info->ofx.has_value(), c.success);
        EXPECT_EQ(alertText(), c.alert);
        // Closes the alert so that the next case does not read this one's text. The same step ends
        // the other loops over cases.
        if (d.alert()) {
            ASSERT_TRUE(d.pressAlertButton("OK"));
        }
    }
}

// Without a SEVERITY the title has nothing before " from", hence the leading space in the expected
// text. The code 2000 alone is enough to fail the reply.
TEST_P(FIFetchTest, AFailingStatusWithoutSeverityOrMessageIsStillShown) {
    bank.setOFXReply("<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>2000</STATUS></SONRS></SIGNONMSGSRSV1></OFX>");
    fetchBank();
    EXPECT_FALSE(recorder->success);
    EXPECT_EQ(alertText(), " from Example Bank | 2000: ");
}

TEST_P(FIFetchTest, NothingIsSentToAnInsecureOrUncheckedInstitution) {
    // A second server whose certificate nobody trusts.
    testenv::TestCertificate stranger;
    testenv::LoopbackHttpServer untrusted([](const auto&) { return testenv::LoopbackHttpServer::Reply{}; },
                                          {stranger.certFile(), stranger.keyFile()});
    // The site data still comes from the trusted bank; only the address it names for the login
    // changes. The upper-case case shows that the scheme is compared without regard to case. An
    // untrusted certificate fails the request without an alert.
    struct Case {
        const char* name;
        std::string url;
        const char* alert;
    } const cases[] = {
        {"plain http", "http://127.0.0.1:" + std::to_string(untrusted.port()) + "/ofx",
         "Insecure institution address | Example Bank does not use a secure (https) address; nothing was sent."},
        {"upper-case scheme", "HTTP://127.0.0.1:" + std::to_string(untrusted.port()) + "/ofx",
         "Insecure institution address | Example Bank does not use a secure (https) address; nothing was sent."},
        {"certificate not trusted", untrusted.baseUrl() + "/ofx", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bank.setAccessInfo(LoopbackBank::kGuid, c.url);
        recorder->answers = 0;
        ::testing::internal::CaptureStderr();
        fetchBank();
        // Ends the capture before any ASSERT can leave the test, because googletest allows only
        // one stderr capture at a time. The text is searched for the password, as a failed
        // connection must not write the login to the log.
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(recorder->answers, 1);
        EXPECT_FALSE(recorder->success);
        EXPECT_EQ(alertText(), c.alert);
        EXPECT_EQ(log.find(info->password), std::string::npos) << log;
        if (d.alert()) {
            ASSERT_TRUE(d.pressAlertButton("OK"));
        }
    }
    // Checked once after all cases, over everything the server recorded. Only POST carries a
    // login, so the method alone decides.
    for (const auto& r : untrusted.requests()) EXPECT_NE(r.method, "POST") << "no login reached it";
}

TEST_P(FIFetchTest, MissingAccessDataIsAlertedAndNothingIsSent) {
    // The bank has access data for kGuid only. The alert gives the institution's name and, in
    // brackets, the guid that was not found.
    info->guid = "unknown";
    fetchBank();
    EXPECT_FALSE(recorder->success);
    EXPECT_EQ(alertText(),
              "Missing Finacial Institution data | Unable to retrieve financial institution data for "
              "Example Bank [unknown]");
    EXPECT_TRUE(bank.posts().empty());
}

TEST_P(FIFetchTest, TheAccountListNamesEachListedAccountInReplyOrder) {
    bank.setOFXReply(LoopbackBank::sample("ofxparse/fixtures/account_listing_aggregation.ofx"));
    FIFetch::getAccountList(info, recorder);
    FIFetch::waitUntilIdle();
    ASSERT_TRUE(recorder->success);
    ASSERT_TRUE(recorder->list);
    // The fields are kind, account number, bank identifier, bank account type, broker identifier
    // and description. Kind 0 is an investment account, 1 a bank account and 2 a card, so a credit
    // line at a bank counts as 1. Numbers are kept as text, which preserves leading zeros such as
    // those in "0000000001".
    const std::vector<FIAccount> expected{
        {1, "0000000001", "314074269", "SAVINGS", "", "USAA SAVINGS"},
        {1, "0000000002", "314074269", "CHECKING", "", "FOUR STAR CHECKING"},
        {1, "00000000000003", "314074269", "CREDITLINE", "", "LINE OF CREDIT"},
        {2, "4111111111111111", "", "", "", "MY CREDIT CARD"},
    };
    EXPECT_EQ(*recorder->list, expected);

    // Per listing: the investment account first, then the card, then the bank account; one without
    // ACCTID names nothing.
    EXPECT_EQ(FIFetch::accountsIn("<ACCTINFO><DESC>Mixed<BANKACCTFROM><ACCTID>9</BANKACCTFROM><CCACCTFROM><ACCTID>8"
                                  "</CCACCTFROM><INVACCTFROM><BROKERID>b.com<ACCTID>7</INVACCTFROM></ACCTINFO>"
                                  "<ACCTINFO><INVACCTFROM><BROKERID>b.com</INVACCTFROM></ACCTINFO>"),
              (std::vector<FIAccount>{
                  {0, "7", "", "", "b.com", "Mixed"}, {2, "8", "", "", "", "Mixed"}, {1, "9", "", "", "", "Mixed"}}));
}

// A reply whose status passes but which lists no account is still a failure, so a delegate gets no
// list at all instead of an empty one. That case shows no alert, because no status reports an
// error.
TEST_P(FIFetchTest, AnAccountListThatFailsOrListsNothingAnswersNoList) {
    struct Case {
        const char* name;
        std::string reply;
        const char* alert;
    } const cases[] = {
        {"no accounts", "<OFX><STATUS><CODE>0<SEVERITY>INFO</STATUS><ACCTINFORS></ACCTINFORS></OFX>", ""},
        {"failing sign-on", LoopbackBank::sample("ofxparse/fixtures/signon_fail.ofx"),
         "ERROR from Example Bank | 15500: Your request could not be processed because you supplied an invalid "
         "identification code or your password was incorrect"},
        {"wrong content", "Not OFX at all", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bank.setOFXReply(c.reply);
        recorder->answers = 0;
        FIFetch::getAccountList(info, recorder);
        FIFetch::waitUntilIdle();
        EXPECT_EQ(recorder->answers, 1);
        EXPECT_FALSE(recorder->success);
        // The recorder overwrites its list with each answer, so this checks the current case and
        // not a leftover.
        EXPECT_FALSE(recorder->list);
        EXPECT_EQ(alertText(), c.alert);
        if (d.alert()) {
            ASSERT_TRUE(d.pressAlertButton("OK"));
        }
    }
}

TEST_P(FIFetchTest, TheCardRequestWaitsThreeSecondsWithoutHoldingTheMainThread) {
    bank.setOFXReply(LoopbackBank::sample("ofxparse/fixtures/anzcc.ofx"));
    info->accountType = 2;
    FIFetch::fetchCreditCardTransactions(info, recorder);
    // Goes idle with the request still pending: the delay is a timer on the fixture's clock and
    // not a sleeping worker, so this wait returns before the card request is sent.
    FIFetch::waitUntilIdle();
    bool mainThreadRan = false;
    // A task posted now must run during the delay. If the wait were held on the main thread, the
    // flag would stay false.
    fnd::RunLoop::main().post([&] { mainThreadRan = true; });
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(mainThreadRan);
    EXPECT_TRUE(bank.posts().empty());

    // Stops half a second short to show that nothing is sent early; the next half second reaches
    // the limit exactly and the single request goes out.
    d.advance(FIFetch::kCardRequestDelaySeconds - 0.5);
    FIFetch::waitUntilIdle();
    EXPECT_TRUE(bank.posts().empty());
    d.advance(0.5);
    FIFetch::waitUntilIdle();
    EXPECT_EQ(bank.posts().size(), 1u);
    EXPECT_TRUE(recorder->success);
}

TEST_P(FIFetchTest, ADownloadedStatementBecomesReviewRowsAndClosingFigures) {
    const int account = banktest::addAccount("Checking");
    // The closing figures are stored in SecureAccount, so that database has to be open and hold a
    // row for this account before the statement is processed. Reading availCredit back later needs
    // no WHERE clause because this is the only row the test adds.
    ASSERT_TRUE(SecureDB::openDB("Strong-Pass-2026"));
    SecureDB::runSql(
        "INSERT INTO SecureAccount(accountKey, accountType, fiName) VALUES (" + std::to_string(account) + ", 1, 'x');",
        "");
    bank.setOFXReply(LoopbackBank::sample("ofxparse/fixtures/checking.ofx"));
    info->accountKey = account;
    fetchBank();
    ASSERT_TRUE(recorder->success);

    // Both rounds process the same info->ofx. The count must be 3 after the first round and still
    // 3 after the second, since transactions already stored are recognised.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        recorder->answers = 0;
        FIFetch::processOFXAsync(info, recorder);
        FIFetch::waitUntilIdle();
        EXPECT_EQ(recorder->answers, 1);
        // The same statement again stores nothing new.
        EXPECT_EQ(value("SELECT count(*) FROM FITrans WHERE accountKey = " + std::to_string(account) +
                        " AND processState = 'U';"),
                  "3");
    }
    EXPECT_EQ(value("SELECT name || '|' || trnAmount FROM FITrans WHERE fiTID = '0000487';"),
              "AUTOMATIC WITHDRAWAL, ELECTRIC BILL AUTOMATIC WITHDRAWAL, ELECTRIC BILL WEB(S )|-34.51");
    EXPECT_EQ(SecureDB::getSingleValueFromSql("SELECT availCredit FROM SecureAccount;", ""), "75.99");

    // A link of no bank or card kind parses nothing.
    info->accountType = 0;
    // Clears the three stored rows so that a count of 0 proves nothing was parsed. It also makes
    // the identifiers new again; otherwise a wrongly parsed statement would pass unnoticed as
    // repeats.
    exec("DELETE FROM FITrans;");
    FIFetch::processOFXAsync(info, recorder);
    FIFetch::waitUntilIdle();
    EXPECT_EQ(value("SELECT count(*) FROM FITrans;"), "0");
}

// Amounts as banks write them are read; what cannot be read is told, never dropped in silence.
TEST_P(FIFetchTest, ADownloadReadsBankAmountsAndTellsOfRowsItCannotRead) {
    const int account = banktest::addAccount("Compte");
    info->accountKey = account;
    auto reply = [](const std::string& transactions) {
        return "OFXHEADER:100\n\n<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS></SONRS>"
               "</SIGNONMSGSRSV1><BANKMSGSRSV1><STMTTRNRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS>"
               "<BANKACCTFROM><ACCTID>1452687~7</BANKACCTFROM><BANKTRANLIST>\n" +
               transactions +
               "</BANKTRANLIST><LEDGERBAL><BALAMT>1,00</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>";
    };
    auto trn = [](const std::string& id, const std::string& amount) {
        return "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261201<TRNAMT>" + amount + "<FITID>" + id + "<NAME>" + id +
               "</STMTTRN>\n";
    };
    // An ASSERT inside a lambda leaves only the lambda, not the test, so the checks after a failed
    // download still run and may fail as well.
    auto download = [&](const std::string& transactions) {
        bank.setOFXReply(reply(transactions));
        fetchBank();
        ASSERT_TRUE(recorder->success);
        FIFetch::processOFXAsync(info, recorder);
        FIFetch::waitUntilIdle();
    };

    download(trn("A", "-12,50") + trn("B", "1.234,56") + trn("C", "12.5 EUR") + trn("D", "1e5") + trn("A", "-1"));
    EXPECT_EQ(value("SELECT group_concat(fiTID || ' ' || trnAmount, '|') FROM FITrans;"), "A -12.50|B 1234.56");
    EXPECT_EQ(alertText(),
              "Bank download | 2 transactions could not be read and were skipped (lines 6, 7).\n"
              "1 repeated transactions (the same identifier as an earlier one) were passed over.");
    ASSERT_TRUE(d.pressAlertButton("OK"));

    // Nothing readable: nothing stored, and the person is told.
    exec("DELETE FROM FITrans;");
    download(trn("E", "$5") + trn("F", "5,00 EUR"));
    EXPECT_EQ(value("SELECT count(*) FROM FITrans;"), "0");
    EXPECT_EQ(alertText(),
              "Bank download | None of the file's transactions could be read.\n"
              "2 transactions could not be read and were skipped (lines 4, 5).");
    ASSERT_TRUE(d.pressAlertButton("OK"));

    // A statement without transactions says nothing.
    download("");
    EXPECT_EQ(alertText(), "");
}

TEST_P(FIFetchTest, OfAReplyWithSeveralStatementsTheLinkedAccountsIsTaken) {
    const int account = banktest::addAccount("Card");
    info->accountKey = account;
    info->accountType = 2;
    info->account = "4111 1111";
    ASSERT_TRUE(SecureDB::openDB("Strong-Pass-2026"));
    SecureDB::runSql(
        "INSERT INTO SecureAccount(accountKey, accountType, fiName) VALUES (" + std::to_string(account) + ", 2, 'x');",
        "");
    // The reply is put in place directly, without a download, since processing reads only
    // info->ofx.
    info->ofx = LoopbackBank::sample("brivane/two-accounts.ofx");
    FIFetch::processOFXAsync(info, recorder);
    FIFetch::waitUntilIdle();
    // group_concat lists the identifiers of all stored rows, so a transaction taken from the other
    // statement would appear beside C1. The closing figure must come from the same statement.
    EXPECT_EQ(value("SELECT group_concat(fiTID) FROM FITrans;"), "C1");
    EXPECT_EQ(SecureDB::getSingleValueFromSql("SELECT availCredit FROM SecureAccount;", ""), "-80.25");
}

TEST_P(FIFetchTest, TheDirectoryArrivesInflated) {
    const std::string listing = R"([{"name":"Example Bank","subTitle":"Springfield","guid":"1234-ab"}])";
    bank.setDirectory(listing);
    FIFetch::fetchFIList(recorder);
    FIFetch::waitUntilIdle();
    EXPECT_TRUE(recorder->success);
    EXPECT_EQ(recorder->directory, listing);

    // A body that cannot be inflated counts as a failed fetch. The recorder still holds the
    // listing from the first fetch, so an empty directory afterwards proves that the failure was
    // answered with no text.
    testenv::LoopbackHttpServer::Reply broken;
    broken.body = "not a zlib stream";
    bank.setReply("/siteData/fiList.jsonz", broken);
    FIFetch::fetchFIList(recorder);
    FIFetch::waitUntilIdle();
    EXPECT_FALSE(recorder->success);
    EXPECT_FALSE(recorder->directory);
}

// The site data names where logins go: plain http is taken from the local relay only.
TEST_P(FIFetchTest, TheSiteDataComesOverPlainHttpOnlyFromThisMachine) {
    const std::string listing = R"([{"name":"Local Bank","subTitle":"Here","guid":"77"}])";
    // Built without certificate files, so it speaks plain http. It answers every path with the
    // compressed listing, which is why the requested target is checked separately below.
    testenv::LoopbackHttpServer relay([&](const testenv::LoopbackHttpServer::Request&) {
        const fnd::Data z = fnd::Compression::compress(listing);
        testenv::LoopbackHttpServer::Reply reply;
        reply.body.assign(z.begin(), z.end());
        reply.contentType = "application/octet-stream";
        return reply;
    });
    // Copied into a string because the setenv below may invalidate the pointer that getenv
    // returns. The variable must already be set here, as a string cannot be built from a null
    // pointer.
    const std::string bankSiteData = std::getenv("BRIVANE_SITE_DATA_URL");
    ::setenv("BRIVANE_SITE_DATA_URL", (relay.baseUrl() + "/siteData/").c_str(), 1);
    FIFetch::fetchFIList(recorder);
    FIFetch::waitUntilIdle();
    ::setenv("BRIVANE_SITE_DATA_URL", bankSiteData.c_str(), 1);
    // The old address is restored before this first check, so a failing assertion cannot leave
    // later tests pointed at the relay. The restore itself comes after the wait, so the fetch runs
    // wholly under the relay's address.
    EXPECT_EQ(recorder->directory, listing);
    ASSERT_EQ(relay.requests().size(), 1u);
    EXPECT_EQ(relay.requests()[0].target, "/siteData/fiList.jsonz");

    // https is accepted for any host; http only for the 127.x.x.x block, localhost and [::1]. The
    // refused entries put a loopback address at the front of another host name or before an "@",
    // where it is only user information, so a test of the text's beginning would not be enough.
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://sites.example/siteData", true},
        {"http://127.0.0.1:8470/siteData", true},
        {"http://127.9.0.1/siteData", true},
        {"http://localhost:8470/siteData", true},
        {"http://[::1]:8470/siteData", true},
        {"http://sites.example/siteData", false},
        {"http://127.0.0.1.sites.example/siteData", false},
        {"http://127.0.0.1@sites.example/siteData", false},
        {"http://[::1].sites.example/siteData", false},
        {"ftp://127.0.0.1/siteData", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FIFetch::isSiteDataAddress(c.url), c.allowed) << c.url;
}

TEST_P(FIFetchTest, ADelegateThatIsGoneIsNotAnswered) {
    bank.setOFXReply(LoopbackBank::sample("ofxparse/fixtures/checking.ofx"));
    FIFetch::fetchBankAccountTransactions(info, recorder);
    // Drops the fixture's own reference while the fetch is under way, which is why fetchBank, with
    // its built-in wait, is not used. The request still reaches the bank once; the answer then has
    // to cope with a delegate that no longer exists.
    recorder.reset();
    FIFetch::waitUntilIdle();
    EXPECT_EQ(bank.posts().size(), 1u);
}

// The fixture takes a device kind as its parameter, and these tests run for the tablet only.
// deviceKindName supplies the suffix of each test's name.
INSTANTIATE_TEST_SUITE_P(Tablet, FIFetchTest, ::testing::Values(ui::DeviceKind::Tablet), testenv::deviceKindName);

}  // namespace
