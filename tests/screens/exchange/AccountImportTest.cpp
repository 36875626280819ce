/*
 * Drives the AccountImport screen from a statement file in the import folder to rows in FITrans,
 * and once on to a processed expense. Each test puts files in that folder, opens the screen or
 * makes it choose again, taps the import button and compares the closing alert, the stored rows
 * and what became of the file. An imported file leaves the folder, while a refused one stays. The
 * tests share the ledger database, the import folder and, for linked accounts, the SecureDB store.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BankFileText.h"
#include "Classes/ledger/exchange/FIStatementParser.h"
#include "Classes/ledger/exchange/SecureDB.h"
#include "Classes/screens/exchange/AccountImport.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/SegmentedControl.h"
#include "ledger/exchange/BankImportTestSupport.h"
#include "ledger/exchange/ExchangeTestSupport.h"
#include "support/BackupRoundTrip.h"
#include "support/ScreenFixture.h"

namespace {

class AccountImportTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // Leaves "Checking" as the ledger's sole account, so it is the one the screen opens with.
        exec("DELETE FROM Account;");
        account_ = banktest::addAccount("Checking");
    }
    void TearDown() override {
        fnd::NotificationCenter::defaultCenter().reset();
        // A failed ASSERT leaves a test at once, possibly between opening and closing the store;
        // closing it here keeps it from staying open for the next test. It also runs after tests
        // that never opened the store.
        SecureDB::closeDataBase();
        ScreenFixture::TearDown();
    }
    void open() {
        screen_ = ScreenCatalogue::open<AccountImport>("AccountImport");
        show(ui::NavigationController::withRoot(screen_));
    }
    // Counts the rows of all accounts, so tests that compare this number start with an empty
    // FITrans or clear it themselves.
    static int rows() { return std::stoi(value("SELECT count(*) FROM FITrans;")); }
    static std::string importFile(const std::string& name) { return fnd::Files::join(Utilities::theImportDir(), name); }
    // Asks the parser how many transactions a sample holds, so the expected row count follows the
    // sample file instead of being written down twice.
    static int transactionsIn(const std::string& sample) {
        return static_cast<int>(
            FIStatementParser::processOFXData(BankFileText::decode(banktest::sampleFile(sample)).text, 1, 2)
                .rows.size());
    }
    bool importEnabled() { return d.find<ui::Button>("importButton")->isEnabled(); }
    bool reviewEnabled() { return d.find<ui::Button>("reviewButton")->isEnabled(); }

    int account_ = 0;
    std::shared_ptr<AccountImport> screen_;
};

using AccountImportOnPhoneTest = testenv::OnPhone<AccountImportTest>;

TEST_F(AccountImportOnPhoneTest, ImportsTheLastFileThenOffersTheNextAndImportsNothingTwice) {
    banktest::putInImportFolder("ofxparse/fixtures/checking.ofx", "a.ofx");
    // Put in last, so it is the file the screen chooses first. In the second round below AGAIN.CSV
    // is chosen before again.OFX, which sorts after it, so the order of names does not decide.
    banktest::putInImportFolder("brivane/statement-comma.csv", "b.csv");
    open();
    EXPECT_EQ(d.title(), "File Import");
    EXPECT_EQ(screen_->accountName, "Checking");
    EXPECT_EQ(screen_->fileName, "b.csv");
    EXPECT_TRUE(d.exists("Account Name"));
    EXPECT_TRUE(importEnabled());
    EXPECT_FALSE(reviewEnabled());

    // The CSV's "Opening balance" line has no date: it is skipped and counted.
    EXPECT_TRUE(d.tap("importButton"));
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->message(), "1 transactions could not be read and were skipped (lines 5).");
    EXPECT_TRUE(d.pressAlertButton("OK"));
    // The line that was skipped does not hold back the others: the four readable ones are stored
    // and wait for review.
    EXPECT_EQ(rows(), 4);
    EXPECT_TRUE(d.exists("4 Transactions available"));
    EXPECT_TRUE(d.exists("4 Needs review"));
    EXPECT_TRUE(d.exists("0 Ready to process"));
    EXPECT_TRUE(reviewEnabled());
    EXPECT_FALSE(fnd::Files::exists(importFile("b.csv")));
    EXPECT_EQ(screen_->fileName, "a.ofx");

    EXPECT_TRUE(d.tap("importButton"));
    // A file in which nothing was skipped or passed over is imported without a closing alert.
    EXPECT_FALSE(d.alert());
    // The four CSV rows plus those of the OFX sample. That sample holds three, as the last alert
    // of this test shows, so seven rows are expected here and again at the end.
    const int afterOfx = 4 + transactionsIn("ofxparse/fixtures/checking.ofx");
    EXPECT_EQ(rows(), afterOfx);
    EXPECT_EQ(screen_->fileName, "");
    EXPECT_FALSE(importEnabled());

    // The same statements again add nothing, and the files go as imported.
    banktest::putInImportFolder("ofxparse/fixtures/checking.ofx", "again.OFX");
    // The upper-case extensions of this file and the one before it must not keep them from being
    // found or imported.
    banktest::putInImportFolder("brivane/statement-comma.csv", "AGAIN.CSV");
    // The screen does not notice files added while it is open. This call, made as a child screen
    // would make it and with no file name, has it choose again from the folder; other tests here
    // use it the same way.
    screen_->childControllerDone(*screen_, false, "FileName", 0, nullptr);
    EXPECT_EQ(screen_->fileName, "AGAIN.CSV");
    EXPECT_TRUE(d.tap("importButton"));
    ASSERT_TRUE(d.alert());
    // Both kinds of skipped lines are reported in one alert, one sentence to a line, with the
    // unreadable ones first. The line without a date is counted again, since it was never stored
    // and so cannot be recognised as imported before.
    EXPECT_EQ(d.alert()->message(),
              "1 transactions could not be read and were skipped (lines 5).\n"
              "4 transactions were imported before and were passed over.");
    EXPECT_TRUE(d.pressAlertButton("OK"));
    EXPECT_EQ(screen_->fileName, "again.OFX");
    EXPECT_TRUE(d.tap("importButton"));
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->message(), "3 transactions were imported before and were passed over.");
    EXPECT_TRUE(d.pressAlertButton("OK"));
    EXPECT_EQ(rows(), afterOfx);
    EXPECT_TRUE(fnd::Files::list(Utilities::theImportDir()).empty());
}

// The statement uploaded over Wi-Fi from the screen's WiFi button (pushed on a phone, over the
// screen on a tablet) is the file chosen, ready to import.
TEST_P(AccountImportTest, AStatementUploadedOverWiFiIsTheFileChosen) {
    open();
    EXPECT_EQ(screen_->fileName, "");
    EXPECT_FALSE(importEnabled());
    // The momentary "WiFi" segment in the navigation bar.
    const auto wifi =
        std::dynamic_pointer_cast<ui::SegmentedControl>(screen_->navigationItem().rightBarButtonItem()->customView());
    // The cast gives null if the button holds another kind of view; stopping here avoids using
    // that null on the next line.
    ASSERT_TRUE(wifi);
    wifi->choose(0);
    EXPECT_TRUE(d.tap("Upload OFX/QFX/CSV file"));
    EXPECT_EQ(testenv::wifiUpload("november.ofx", banktest::sampleFile("ofxparse/fixtures/checking.ofx")).status, 200);
    EXPECT_TRUE(d.pressAlertButton("OK"));
    // Runs what the upload and the closed alert left waiting on the main loop, so that the screen
    // has its new file before it is looked at.
    fnd::RunLoop::main().runUntilIdle();
    if (!ui::Device::isTablet()) {
        EXPECT_TRUE(d.back());
    }
    EXPECT_EQ(screen_->fileName, "november.ofx");
    EXPECT_TRUE(importEnabled());
    EXPECT_TRUE(d.exists("november.ofx"));
    // The server is run through Utilities and not owned by the fixture, whose TearDown does not
    // stop it; left running, it would reach into the next test.
    Utilities::stopHTTPServer();
}
INSTANTIATE_TEST_SUITE_P(EveryDevice, AccountImportTest, testenv::everyDeviceKind(), testenv::deviceKindName);

// Expected for QIF, MT940 and camt content alike, whatever extension the file carries.
constexpr const char* kUnsupported = "This file is not an OFX, QFX or CSV statement; its format is not supported.";

TEST_F(AccountImportOnPhoneTest, AFileThatCannotBeImportedStaysAndThePersonIsToldWhy) {
    struct Case {
        const char* name;
        std::string file;
        std::string contents;
        std::string title;
        std::string message;
    };
    const Case cases[] = {
        {"OFX without transactions", "bad.qfx", "OFXHEADER:100\n<OFX></OFX>\n", "OFX import failed",
         "No transactions found"},
        {"investment statement", "inv.ofx", banktest::sampleFile("ofxparse/fixtures/investment_401k.ofx"),
         "OFX import failed", "No transactions found"},
        {"CSV without a separator", "bad.csv", "Date Description Amount\n20240101 x 1\n", "CSV import failed",
         "Line 1: Missing separator , or ;"},
        {"QIF", "money.qif", banktest::sampleFile("brivane/statement.qif"), "Import failed", kUnsupported},
        {"QIF named as OFX", "money.ofx", banktest::sampleFile("brivane/statement.qif"), "Import failed", kUnsupported},
        {"MT940 named as CSV", "money.csv", banktest::sampleFile("brivane/statement-mt940.sta"), "Import failed",
         kUnsupported},
        {"camt statement", "camt.ofx", banktest::sampleFile("brivane/statement-camt.xml"), "Import failed",
         kUnsupported},
        {"CSV of amounts a thousand times apart", "rent.csv",
         "Date;Description;Amount\n20261103;Rent;-1.500\n20261125;Salary;2.000\n", "CSV import failed",
         "Line 2: The file's amounts do not show whether it writes decimals with a point or with a comma; read "
         "either way, they would be a thousand times apart.\n2 amounts read with a decimal point or with a decimal "
         "comma would be a thousand times apart, and no amount of the file shows which it writes; they were skipped "
         "(lines 2, 3)."},
        {"OFX whose transactions cannot be read", "bad.ofx",
         banktest::sampleFile("ofxparse/fixtures/fail_nice/date_missing.ofx"), "OFX import failed",
         "None of the file's transactions could be read.\n3 transactions could not be read and were skipped "
         "(lines 33, 40, 48)."},
    };
    open();
    ASSERT_TRUE(fnd::Files::createDirectory(Utilities::theImportDir()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fnd::Files::writeAtomically(importFile(c.file), c.contents));
        screen_->childControllerDone(*screen_, false, "FileName", 0, nullptr);
        EXPECT_TRUE(d.tap("importButton"));
        ASSERT_TRUE(d.alert());
        EXPECT_EQ(d.alert()->title(), c.title);
        // Compares just the beginning, so an alert may say more after the expected text. A message
        // shorter than expected still fails, because substr() then returns the whole of it.
        EXPECT_EQ(d.alert()->message().substr(0, c.message.size()), c.message);
        EXPECT_TRUE(d.pressAlertButton("OK"));
        EXPECT_TRUE(fnd::Files::exists(importFile(c.file)));
        EXPECT_EQ(rows(), 0);
        // The refused file is still in the folder, so the test removes it; otherwise it would
        // remain there to be chosen in a later round.
        fnd::Files::remove(importFile(c.file));
    }
}

TEST_F(AccountImportOnPhoneTest, AFileOfSeveralStatementsGivesTheAccountsOwnAndNamesTheOthers) {
    // Not linked: the first statement that holds transactions; an empty one is not worth a word.
    banktest::putInImportFolder("asgrim/fixtures/ofxdata-bb-two-stmtrs.ofx", "two.ofx");
    open();
    EXPECT_TRUE(d.tap("importButton"));
    EXPECT_FALSE(d.alert());
    // All 36 rows come from one statement, and the lack of an alert shows that the empty one was
    // passed over silently.
    EXPECT_EQ(rows(), 36);

    struct Case {
        const char* name;
        const char* file;
        const char* linkedTo;  // the account's number at its bank, or nullptr
        const char* imported;  // fiTIDs of the rows stored, in order
        const char* message;
    };
    // Without a link the first statement holding transactions is imported; with one, the statement
    // whose number matches is, even if it comes second. The last two cases read the same file and
    // get B1,B2 or C1 accordingly. Each statement left out is named by kind, number and count.
    const Case cases[] = {
        {"two bank statements", "asgrim/fixtures/ofx-multiple-accounts-xml.ofx", nullptr,
         "+201407160000004,+201407170000001",
         "The file also holds these statements, which were not imported:\n"
         "bank account 21252344525548: 1 transactions"},
        {"a bank and a card statement", "brivane/two-accounts.ofx", nullptr, "B1,B2",
         "The file also holds these statements, which were not imported:\ncredit card 4111 1111: 1 transactions"},
        {"linked to the card", "brivane/two-accounts.ofx", "4111 1111", "C1",
         "The file also holds these statements, which were not imported:\n"
         "bank account FR76 3000 4000: 2 transactions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows of an earlier case would otherwise appear in the identifiers compared below: the
        // last two cases share a file, so B1 and B2 would still be there next to C1.
        exec("DELETE FROM FITrans;");
        if (c.linkedTo) {
            ASSERT_TRUE(SecureDB::openDB("Strong-Pass-2026"));
            // The bank's number is bound as text and the account key as an integer. The row is not
            // deleted afterwards, so a case added after this one that opens the store would find
            // the link still there.
            ASSERT_TRUE(
                SecureDB::runBoundSql("INSERT INTO SecureAccount(accountKey, accountType, fiAccount) VALUES (?, 2, ?);",
                                      {std::int64_t{account_}, std::string(c.linkedTo)}, "test"));
        }
        banktest::putInImportFolder(c.file, "several.ofx");
        screen_->childControllerDone(*screen_, false, "FileName", 0, nullptr);
        EXPECT_TRUE(d.tap("importButton"));
        SecureDB::closeDataBase();
        // The inner query sorts first because group_concat() joins rows in the order it receives
        // them; without it the result could differ from the expected list.
        EXPECT_EQ(value("SELECT group_concat(fiTID) FROM (SELECT fiTID FROM FITrans ORDER BY fiTID);"), c.imported);
        ASSERT_TRUE(d.alert());
        EXPECT_EQ(d.alert()->title(), "OFX import");
        EXPECT_EQ(d.alert()->message(), c.message);
        EXPECT_TRUE(d.pressAlertButton("OK"));
    }
}

TEST_F(AccountImportOnPhoneTest, RepeatedTransactionsAreCountedInTheClosingAlert) {
    ASSERT_TRUE(fnd::Files::createDirectory(Utilities::theImportDir()));
    // X1 occurs three times and X2 once. The first X1 and the X2 are stored, which leaves two
    // repeats to report, although their dates, amounts and names differ from the first: the
    // identifier alone decides.
    ASSERT_TRUE(fnd::Files::writeAtomically(
        importFile("repeats.ofx"),
        "OFXHEADER:100\n<OFX><STMTRS><BANKTRANLIST>"
        "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261101<TRNAMT>-5.00<FITID>X1<NAME>First</STMTTRN>"
        "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261102<TRNAMT>-6.00<FITID>X1<NAME>Same id</STMTTRN>"
        "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261103<TRNAMT>-7.00<FITID>X1<NAME>Again</STMTTRN>"
        "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261104<TRNAMT>-8.00<FITID>X2<NAME>Other</STMTTRN>"
        "</BANKTRANLIST></STMTRS></OFX>\n"));
    open();
    EXPECT_TRUE(d.tap("importButton"));
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->title(), "OFX import");
    EXPECT_EQ(d.alert()->message(),
              "2 repeated transactions (the same identifier as an earlier one) were passed over.");
    EXPECT_TRUE(d.pressAlertButton("OK"));
    EXPECT_EQ(value("SELECT group_concat(name, '|') FROM FITrans;"), "First|Other");

    // A count past a thousand is written as the device's locale writes it.
    std::string repeats;
    // The first of the 1201 copies is stored and the other 1200 are repeats, which gives "1,200"
    // in the alert. X3 was not used above, so no sentence about earlier imports is added.
    for (int i = 0; i < 1201; ++i)
        repeats += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261105<TRNAMT>-1.00<FITID>X3<NAME>Many</STMTTRN>";
    ASSERT_TRUE(fnd::Files::writeAtomically(importFile("many.ofx"), "OFXHEADER:100\n<OFX><STMTRS><BANKTRANLIST>" +
                                                                        repeats + "</BANKTRANLIST></STMTRS></OFX>\n"));
    screen_->childControllerDone(*screen_, false, "FileName", 0, nullptr);
    EXPECT_TRUE(d.tap("importButton"));
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->message(),
              "1,200 repeated transactions (the same identifier as an earlier one) were passed over.");
}

// Each kind of amount passed over is named with its lines; the list shows the amounts taken in the
// account's currency.
TEST_F(AccountImportOnPhoneTest, AmountsPassedOverAreNamedByWhatIsWrongWithThem) {
    banktest::putInImportFolder("brivane/amounts.csv", "amounts.csv");
    open();
    EXPECT_TRUE(d.tap("importButton"));
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->message(),
              "3 transactions could not be read and were skipped (lines 9, 10, 11).\n"
              "1 amounts do not write decimals as the rest of the file does and were skipped (lines 12).");
    EXPECT_TRUE(d.pressAlertButton("OK"));
    // The amount is stored as plain text with a point and two decimals; the currency sign and the
    // thousands separator appear only in the list, as checked below.
    EXPECT_EQ(value("SELECT trnAmount FROM FITrans WHERE name = 'Round thousands';"), "-1500.00");
    EXPECT_TRUE(d.tap("reviewButton"));
    EXPECT_TRUE(d.exists("-$1,500.00"));
}

TEST_F(AccountImportOnPhoneTest, WindowsAndUtf8NamesComeOutRight) {
    banktest::putInImportFolder("brivane/statement-1252.csv", "latin.csv");
    open();
    EXPECT_TRUE(d.tap("importButton"));
    // Reading the file in the wrong encoding would store other characters in place of the accented
    // ones. The query takes the transaction with the earliest date.
    EXPECT_EQ(value("SELECT name FROM FITrans ORDER BY datePosted LIMIT 1;"), "Café crème");
    EXPECT_FALSE(fnd::Files::exists(importFile("latin.csv")));
}

TEST_F(AccountImportOnPhoneTest, NoControlCharacterOfAFileReachesTheReviewRows) {
    open();
    for (const char* file : {"control-characters.ofx", "control-characters.csv"}) {
        SCOPED_TRACE(file);
        // Cleared for each file, so that the counts below are those of the file just imported.
        exec("DELETE FROM FITrans;");
        banktest::putInImportFolder(std::string("brivane/") + file, file);
        screen_->childControllerDone(*screen_, false, "FileName", 0, nullptr);
        EXPECT_TRUE(d.tap("importButton"));
        EXPECT_EQ(value("SELECT count(*) FROM FITrans;"), "2");
        // length() of a text stops at a NUL, that of its bytes does not.
        EXPECT_EQ(
            value("SELECT count(*) FROM FITrans WHERE length(CAST(name AS BLOB)) != length(name) OR "
                  "length(CAST(fiTID AS BLOB)) != length(fiTID) OR instr(name, char(27)) OR instr(name, char(8));"),
            "0");
        // Removing control characters must spare the tab, code 9, while escape (27) and backspace
        // (8) must be gone. instr() gives 0 when the character is absent, which SQL takes as
        // false, so the query counts the rows that contain it.
        EXPECT_EQ(value("SELECT count(*) FROM FITrans WHERE instr(name, char(9));"), "1") << "a tab stays";
    }
}

TEST_F(AccountImportOnPhoneTest, CountsTheAccountsWaitingRowsAndOpensTheirReview) {
    const int other = banktest::addAccount("Savings");
    // Three rows in the state addPending() gives by default need review and two in state R are
    // ready, together the five shown as available. The row in state P and the one of the other
    // account must not be counted.
    for (int i = 0; i < 3; ++i) banktest::addPending(account_, "DEBIT", "Shop", "-1.00");
    for (int i = 0; i < 2; ++i) banktest::addPending(account_, "DEBIT", "Shop", "-1.00", "20261201", 'R');
    banktest::addPending(account_, "DEBIT", "Old", "-1.00", "20261201", 'P');
    banktest::addPending(other, "DEBIT", "Elsewhere", "-1.00");
    open();
    EXPECT_FALSE(importEnabled()) << "no file";
    EXPECT_TRUE(d.exists("5 Transactions available"));
    EXPECT_TRUE(d.exists("3 Needs review"));
    EXPECT_TRUE(d.exists("2 Ready to process"));
    EXPECT_TRUE(reviewEnabled());

    // Changes the account as the account picker would, with its key and name. The counts must be
    // taken again for Savings, and the review list opened next must show that account's row.
    screen_->childControllerDone(*screen_, false, "Account", other, "Savings");
    EXPECT_TRUE(d.exists("1 Transactions available"));
    EXPECT_TRUE(d.tap("reviewButton"));
    EXPECT_EQ(d.title(), "Savings");
    EXPECT_TRUE(d.exists("Elsewhere"));
}

// A statement imported, a line of it reviewed, which teaches the account a hint of the bank's type
// of the line, and processed: after each step the ledger comes back whole from a backup, a line of
// an amount no entry could take among its rows.
TEST_F(AccountImportOnPhoneTest, AStatementImportedReviewedAndProcessedComesBackFromABackup) {
    banktest::addSubCategory("Food", "Groceries");
    // The comma before the last two digits settles that the file writes decimals with a comma, so
    // 1.200,00 is twelve hundred and no line is skipped as doubtful. The apostrophe in the first
    // name has to survive the import, the hint, the expense and each backup.
    ASSERT_TRUE(fnd::Files::writeAtomically(importFile("bank.csv"),
                                            "Date;Description;Amount\n"
                                            "20261201;GROCER'S MART;-25,00\n"
                                            "20261202;Salary;1.200,00\n"
                                            "20261203;Lottery;12.345.678.901.234,00\n"));
    open();
    EXPECT_TRUE(d.tap("importButton"));
    EXPECT_FALSE(d.alert());
    ASSERT_EQ(rows(), 3);
    EXPECT_TRUE(testenv::backupComesBackWhole()) << "imported";

    EXPECT_TRUE(d.tap("reviewButton"));
    // With the latest date on top, row 2 of the three is the one of 20261201, the grocer's.
    EXPECT_TRUE(d.selectRow(ui::IndexPath{0, 2}));  // the newest line first
    EXPECT_EQ(d.title(), "Review");
    EXPECT_TRUE(d.exists("GROCER'S MART"));
    EXPECT_TRUE(d.tap("processSelectButton"));
    EXPECT_TRUE(d.selectRow("Process as Expense"));
    EXPECT_TRUE(d.tap("catSelectButton"));
    EXPECT_TRUE(d.selectRow("Food"));
    EXPECT_TRUE(d.selectRow("Groceries"));
    d.layout();
    EXPECT_TRUE(d.tap("Save"));
    EXPECT_FALSE(d.alert());
    // The file has no column for a type, so DEBIT was assigned on import, to a line with a
    // negative amount. The hint keeps it together with the name.
    ASSERT_EQ(value("SELECT trnType || '|' || name FROM FIHints;"), "DEBIT|GROCER'S MART");
    EXPECT_TRUE(testenv::backupComesBackWhole()) << "reviewed";

    EXPECT_TRUE(d.tap("Process"));
    ASSERT_TRUE(d.alert());
    // Only the reviewed line is processed; the other two were not prepared and do not count.
    EXPECT_EQ(d.alert()->title(), "1 transactions processed");
    EXPECT_TRUE(d.pressAlertButton("OK"));
    // The sign is gone: -25,00 in the file becomes an expense of 25.00, and the bank's name for
    // the line becomes its note.
    ASSERT_EQ(value("SELECT notes || '|' || currencyAmount FROM Expense;"), "GROCER'S MART|25.00");
    EXPECT_TRUE(testenv::backupComesBackWhole()) << "processed";
}

TEST_F(AccountImportOnPhoneTest, WithoutAnActiveAccountNothingCanBeImported) {
    // Takes the sole account out of use. A file is put in the folder as well, so that a missing
    // file cannot be the reason the button is off.
    exec("UPDATE Account SET deleteOK = 'N';");
    banktest::putInImportFolder("brivane/statement-comma.csv", "b.csv");
    open();
    EXPECT_FALSE(importEnabled());
}

}  // namespace
