/*
 * Runs whole OFX and CSV statements through FIStatementParser and compares the rows, the skipped
 * lines and the errors that come out. Texts come from sample files, decoded by BankFileText first,
 * or are put together in the test; statement() and trn() do so for OFX in a fixed layout that
 * makes line numbers predictable. skips(), othersOf() and expectRows() bring the results into
 * comparable form. Two outcomes run through the cases: a line that cannot be read is skipped with
 * its number and a reason while the others are kept, and a file refused as a whole gives a message
 * and no rows.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Classes/ledger/exchange/BankAmount.h"
#include "Classes/ledger/exchange/BankFileText.h"
#include "Classes/ledger/exchange/FIStatementParser.h"
#include "Platform/foundation/Format.h"

namespace {

constexpr int kStatementAccount = 7;
constexpr int kDecimals = 2;  // the statement account's currency keeps cents
using Reason = FISkipReason;

// The samples go through the app's own decoding, so the parser is given UTF-8 text. A file that
// cannot be read is reported here, and the later mismatches of the test then follow from it.
std::string sample(const std::string& name) {
    const BankFileText::File file = BankFileText::read(std::string(BRIVANE_FIXTURES) + "/bank-files/" + name);
    EXPECT_TRUE(file.ok) << name << ": " << file.error;
    return file.decoded.text;
}

// Picks the parser by the ending of the sample's name and calls it directly, so kindOf() has no
// part in these cases. No hints and no account number are passed, which leaves the rows
// unclassified and the choice of statement to the file.
FIStatement parseSample(const std::string& name) {
    const std::string text = sample(name);
    return name.ends_with(".csv") ? FIStatementParser::processCSVData(text, kStatementAccount, kDecimals)
                                  : FIStatementParser::processOFXData(text, kStatementAccount, kDecimals);
}

std::vector<std::pair<int, Reason>> skips(const FIStatement& statement) {
    // Line and reason as plain pairs can be compared with a list written in braces; the order is
    // that in which the parser reported them.
    std::vector<std::pair<int, Reason>> out;
    for (const FISkippedLine& s : statement.skipped) out.emplace_back(s.line, s.reason);
    return out;
}

bool isUUID(const std::string& text) {
    // Upper-case digits only, and regex_match wants the whole text to fit. The expression is
    // static because building it costs more than matching.
    static const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    return std::regex_match(text, uuid);
}

// ---- OFX ----

TEST(FIStatementParser, BankAndCardStatementsGiveTheirTransactions) {
    struct Posting {
        const char* date;
        const char* amount;
    };
    struct Case {
        const char* file;
        size_t count;
        const char* total;
        Posting first, last;
    };
    // First and last mean the order in the file, not by date: ofxdata-bpbfc.ofx runs from 20160429
    // back to 20160422. Dates are expected as the file writes them, time and zone included, as in
    // "20180913000000[-3:GMT]".
    const Case cases[] = {
        {"asgrim/fixtures/ofxdata.ofx", 3, "250.00", {"20070315", "200.00"}, {"20070709", "-100.00"}},
        {"asgrim/fixtures/ofxdata-xml.ofx", 3, "250.00", {"20070315", "200.00"}, {"20070709", "-100.00"}},
        {"asgrim/fixtures/ofxdata-bb.ofx", 1, "239.55", {"20151103", "239.55"}, {"20151103", "239.55"}},
        {"asgrim/fixtures/ofxdata-bpbfc.ofx", 6, "-53.49", {"20160429", "-13.50"}, {"20160422", "-9.99"}},
        {"asgrim/fixtures/ofxdata-cmfr.ofx", 42, "-13491.59", {"20160601", "-1978.78"}, {"20160627", "-27.99"}},
        {"asgrim/fixtures/ofxdata-credit-card.ofx", 1, "-100.00", {"20160823", "-100.00"}, {"20160823", "-100.00"}},
        {"asgrim/fixtures/ofxdata-emptyDateTime.ofx",
         2,
         "487.50",
         {"20181214000000", "337.50"},
         {"20181213000000", "150.00"}},
        {"asgrim/fixtures/ofxdata-memoWithAmpersand.ofx",
         16,
         "393.82",
         {"20180913000000[-3:GMT]", "-33.30"},
         {"20181005000000[-3:GMT]", "-75.94"}},
        {"asgrim/fixtures/ofxdata-memoWithQuotes.ofx",
         16,
         "393.82",
         {"20180913000000[-3:GMT]", "-33.30"},
         {"20181005000000[-3:GMT]", "-75.94"}},
        {"asgrim/fixtures/ofxdata-oneline.ofx", 8, "-1977.10", {"20160719", "-1.55"}, {"20160216", "-111.00"}},
        {"asgrim/fixtures/ofxdata-selfclose.ofx",
         5,
         "585.00",
         {"20190918100000[-03:EST]", "-70.00"},
         {"20190923100000[-03:EST]", "-29.00"}},
        {"ofxparse/fixtures/anzcc.ofx", 1, "-5.50", {"20170508000000", "-5.50"}, {"20170508000000", "-5.50"}},
        {"ofxparse/fixtures/bank_medium.ofx",
         3,
         "-345.27",
         {"20090401122017.000[-5:EST]", "-6.60"},
         {"20090403122017.000[-5:EST]", "-22.00"}},
        {"ofxparse/fixtures/checking.ofx",
         3,
         "-59.50",
         {"20110331120000.000", "0.01"},
         {"20110407120000.000", "-25.00"}},
        {"ofxparse/fixtures/ofx-v102-empty-tags.ofx", 1, "12.34", {"20180507", "12.34"}, {"20180507", "12.34"}},
        {"ofxparse/fixtures/suncorp.ofx", 1, "-16.85", {"20131215", "-16.85"}, {"20131215", "-16.85"}},
        // Its balances are blank; its one transaction is whole.
        {"ofxparse/fixtures/fail_nice/empty_balance.ofx",
         1,
         "120.00",
         {"20110308020000", "120.00"},
         {"20110308020000", "120.00"}},
        {"brivane/statement-1252.ofx", 2, "1495.80", {"20240105", "-4.20"}, {"20240125120000[+1:CET]", "1500.00"}},
    };
    // Amounts are kept as plain text with the account's two decimals.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const FIStatement statement = parseSample(c.file);
        EXPECT_TRUE(statement.ok) << statement.error;
        EXPECT_TRUE(statement.skipped.empty());
        ASSERT_EQ(statement.rows.size(), c.count);
        // Added up as doubles and formatted with two decimals before the comparison, which takes
        // away the small binary error of a sum of cents.
        double total = 0;
        std::set<std::string> ids;
        for (const FITrans& row : statement.rows) {
            // An amount that cannot be read counts as minus a thousand million, so it shows up in
            // the total instead of passing as 0.
            const double amount = BankAmount::read(row.trnAmount).value_or(-1e9);
            total += amount;
            // A set drops repeats, so its size falls below the count when two transactions share
            // an identifier.
            ids.insert(row.fiTID);
            EXPECT_EQ(row.accountKey, kStatementAccount);
            EXPECT_EQ(row.processState, 'U');
            // No hint was given, so the sign alone sets the action: 1 for zero and above, 0 below.
            EXPECT_EQ(row.processAs, amount >= 0 ? 1 : 0);
        }
        EXPECT_EQ(fnd::format("%.2f", total), c.total);
        EXPECT_EQ(ids.size(), c.count) << "one identifier per transaction";
        EXPECT_EQ(statement.rows.front().datePosted, c.first.date);
        EXPECT_EQ(statement.rows.front().trnAmount, c.first.amount);
        EXPECT_EQ(statement.rows.back().datePosted, c.last.date);
        EXPECT_EQ(statement.rows.back().trnAmount, c.last.amount);
    }
}

TEST(FIStatementParser, FilesWithoutAReadableTransactionFailWithAMessageAndNoRows) {
    constexpr const char* kNone = "No transactions found";
    constexpr const char* kUnreadable = "None of the file's transactions could be read.";
    struct Case {
        const char* file;
        const char* error;
        std::vector<std::pair<int, Reason>> skipped;
    };
    const Case cases[] = {
        // Investment statements: their transactions are no bank transactions.
        {"asgrim/fixtures/ofxdata-google.ofx", kNone, {}},
        {"asgrim/fixtures/ofxdata-investments-multiple-accounts-xml.ofx", kNone, {}},
        {"asgrim/fixtures/ofxdata-investments-oneline-xml.ofx", kNone, {}},
        {"asgrim/fixtures/ofxdata-investments-xml.ofx", kNone, {}},
        {"ofxparse/fixtures/fidelity.ofx", kNone, {}},
        {"ofxparse/fixtures/fidelity-savings.ofx", kNone, {}},
        {"ofxparse/fixtures/investment_401k.ofx", kNone, {}},
        {"ofxparse/fixtures/investment_medium.ofx", kNone, {}},
        {"ofxparse/fixtures/td_ameritrade.ofx", kNone, {}},
        {"ofxparse/fixtures/tiaacref.ofx", kNone, {}},
        {"ofxparse/fixtures/vanguard.ofx", kNone, {}},
        {"ofxparse/fixtures/vanguard401k.ofx", kNone, {}},
        // Replies without a transaction list, or with empty ones.
        {"ofxparse/fixtures/account_listing_aggregation.ofx", kNone, {}},
        {"ofxparse/fixtures/bank_small.ofx", kNone, {}},
        {"ofxparse/fixtures/error_message.ofx", kNone, {}},
        {"ofxparse/fixtures/multiple_accounts.ofx", kNone, {}},
        {"ofxparse/fixtures/multiple_accounts2.ofx", kNone, {}},
        {"ofxparse/fixtures/signon_fail.ofx", kNone, {}},
        {"ofxparse/fixtures/signon_success.ofx", kNone, {}},
        {"ofxparse/fixtures/signon_success_no_message.ofx", kNone, {}},
        // Malformed transactions: the file holds some, none readable.
        {"asgrim/fixtures/ofxdata-banking-xml200.ofx", kUnreadable, {{32, Reason::MissingType}}},
        {"ofxparse/fixtures/fail_nice/date_missing.ofx",
         kUnreadable,
         {{33, Reason::UnreadableDate}, {40, Reason::UnreadableDate}, {48, Reason::UnreadableDate}}},
        {"ofxparse/fixtures/fail_nice/decimal_error.ofx", kUnreadable, {{34, Reason::UnreadableDate}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const FIStatement statement = parseSample(c.file);
        EXPECT_FALSE(statement.ok);
        EXPECT_EQ(statement.error, c.error);
        // Zero stands for an error of the file as a whole, with no line to point to.
        EXPECT_EQ(statement.errorLine, 0);
        EXPECT_TRUE(statement.rows.empty());
        EXPECT_EQ(skips(statement), c.skipped);
    }
}

// Files of several statements: the chosen account's own by its ACCTID, else the first that holds
// transactions; "No transactions found" only when none does.
// Each statement passed over is named: "bank <ACCTID> <count>" or "card <ACCTID> <count>".
std::vector<std::string> othersOf(const FIStatement& statement) {
    std::vector<std::string> out;
    for (const FIOtherStatement& other : statement.otherStatements)
        out.push_back(std::string(other.kind == FIOtherStatement::Kind::Card ? "card " : "bank ") + other.accountId +
                      " " + std::to_string(other.transactions));
    return out;
}

TEST(FIStatementParser, OfSeveralStatementsTheAccountsOwnOrTheFirstWithTransactionsIsImported) {
    struct Case {
        const char* name;
        const char* file;
        const char* accountId;
        std::vector<const char*> fitids;  // empty: the parse fails with `error`
        const char* error;
        const char* balance;
        std::vector<std::string> others;
    };
    // ofx-multiple-accounts-xml.ofx holds an empty statement for 54658222458596, two transactions
    // for 546582659855 and one for 21252344525548. With no account or an unknown one the second
    // statement is taken, as the first that has transactions. When the account's own statement is
    // there but empty, the parse fails rather than import another account's rows. The empty
    // statement does not appear among the others.
    const Case cases[] = {
        {"first statement empty", "asgrim/fixtures/ofxdata-bb-two-stmtrs.ofx", "", {}, nullptr, nullptr, {}},
        {"bank statements of three accounts, the first empty",
         "asgrim/fixtures/ofx-multiple-accounts-xml.ofx",
         "",
         {"+201407170000001", "+201407160000004"},
         nullptr,
         nullptr,
         {"bank 21252344525548 1"}},
        {"the account's own, the last",
         "asgrim/fixtures/ofx-multiple-accounts-xml.ofx",
         "21252344525548",
         {"+201405010000001"},
         nullptr,
         nullptr,
         {"bank 546582659855 2"}},
        {"an account the file does not name",
         "asgrim/fixtures/ofx-multiple-accounts-xml.ofx",
         "999",
         {"+201407170000001", "+201407160000004"},
         nullptr,
         nullptr,
         {"bank 21252344525548 1"}},
        {"the account's own is empty",
         "asgrim/fixtures/ofx-multiple-accounts-xml.ofx",
         "54658222458596",
         {},
         "The file's statement for this account holds no transactions.",
         nullptr,
         {"bank 546582659855 2", "bank 21252344525548 1"}},
        {"mixed bank and card", "brivane/two-accounts.ofx", "", {"B1", "B2"}, nullptr, "412.50", {"card 4111 1111 1"}},
        {"mixed bank and card, the card's",
         "brivane/two-accounts.ofx",
         "4111 1111",
         {"C1"},
         nullptr,
         "-80.25",
         {"bank FR76 3000 4000 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FIStatement s = FIStatementParser::processOFXData(sample(c.file), kStatementAccount, kDecimals,
                                                                FIHintMatcher{}, c.accountId);
        // Compared before the error branch, because a refused file names its other statements too.
        EXPECT_EQ(othersOf(s), c.others) << "every statement passed over is named";
        if (c.error) {
            EXPECT_FALSE(s.ok);
            EXPECT_EQ(s.error, c.error);
            continue;
        }
        EXPECT_TRUE(s.ok) << s.error;
        std::vector<std::string> fitids;
        for (const FITrans& row : s.rows) fitids.push_back(row.fiTID);
        // Without an expected error, an empty list stands for a file with too many identifiers to
        // write out: its 36 rows are just counted.
        if (c.fitids.empty()) {
            EXPECT_EQ(fitids.size(), 36u);
        } else {
            EXPECT_EQ(fitids, std::vector<std::string>(c.fitids.begin(), c.fitids.end()));
        }
        // The closing figures have to come from the same statement as the rows: 412.50 with the
        // bank's, -80.25 with the card's.
        if (c.balance) {
            EXPECT_EQ(s.closing.availCredit, c.balance) << "the chosen statement's balance";
        }
    }
}

std::string statement(const std::string& transactions, const std::string& closing = "") {
    return "OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>\n<BANKTRANLIST>\n" + transactions +
           "</BANKTRANLIST>\n" + closing + "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
}

std::string trn(const std::string& fields) { return "<STMTTRN>" + fields + "</STMTTRN>\n"; }

TEST(FIStatementParser, OFXTransactionsNeedTypeDateAndAmount) {
    // One thing is wrong with each transaction after the first: "2024010" has seven digits,
    // 20240230 is no day of the calendar, "$5.00" and "-1.50 EUR" hold more than the number, and
    // others lack a field. A date or amount that is absent is given the same reason as an
    // unreadable one.
    const FIStatement s = FIStatementParser::processOFXData(
        statement(trn("<TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-1<FITID>ok") +  // line 6
                  trn("<DTPOSTED>20240105<TRNAMT>-1<FITID>a") + trn("<TRNTYPE>DEBIT<TRNAMT>-1<FITID>b") +
                  trn("<TRNTYPE>DEBIT<DTPOSTED>2024010<TRNAMT>-1<FITID>c") +
                  trn("<TRNTYPE>DEBIT<DTPOSTED>20240230<TRNAMT>-1<FITID>d") +
                  trn("<TRNTYPE>DEBIT<DTPOSTED>20240105<FITID>e") +
                  trn("<TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>$5.00<FITID>f") +
                  trn("<TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-1.50 EUR<FITID>g")),
        kStatementAccount, kDecimals);
    // One readable transaction is enough for the file to count as read; the seven others are
    // reported as skipped.
    EXPECT_TRUE(s.ok);
    ASSERT_EQ(s.rows.size(), 1u);
    EXPECT_EQ(s.rows[0].fiTID, "ok");
    const std::vector<std::pair<int, Reason>> expected = {
        {7, Reason::MissingType},       {8, Reason::UnreadableDate},    {9, Reason::UnreadableDate},
        {10, Reason::UnreadableDate},   {11, Reason::UnreadableAmount}, {12, Reason::UnreadableAmount},
        {13, Reason::UnreadableAmount},
    };
    EXPECT_EQ(skips(s), expected);
}

TEST(FIStatementParser, OFXNamesJoinNameAndMemo) {
    struct Case {
        const char* fields;
        const char* name;
    };
    // NAME and MEMO are joined with a blank. The ampersand entity is resolved once, so a doubly
    // escaped one keeps one level, while the entities for angle brackets stay as written. Blanks
    // at the end of a CDATA text are dropped, and a transaction with neither field gets an empty
    // name.
    const Case cases[] = {
        {"<NAME>AT&amp;T<MEMO>BILL", "AT&T BILL"},
        {"<NAME>AT&amp;amp;T", "AT&amp;T"},
        {"<MEMO>only &amp; memo", "only & memo"},
        {"<NAME>O'BRIEN'S PUB", "O'BRIEN'S PUB"},
        {"<NAME>&lt;b&gt;", "&lt;b&gt;"},
        {"<NAME></NAME><MEMO>CBA:Transfer</MEMO>", "CBA:Transfer"},
        {"<NAME><![CDATA[EFTPOS ALDI  ]]></NAME>", "EFTPOS ALDI"},
        {"<SIC>5411", ""},  // no name at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        const FIStatement s = FIStatementParser::processOFXData(
            statement(trn(std::string("<TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-1<FITID>1") + c.fields)),
            kStatementAccount, kDecimals);
        ASSERT_EQ(s.rows.size(), 1u);
        EXPECT_EQ(s.rows[0].name, c.name);
    }
    // The SIC value goes into a field of its own, while the name of the same transaction stayed
    // empty above.
    const FIStatement withSic = FIStatementParser::processOFXData(
        statement(trn("<TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-1<FITID>1<SIC>5411")), kStatementAccount, kDecimals);
    EXPECT_EQ(withSic.rows.at(0).sic, "5411");
}

TEST(FIStatementParser, OFXTransactionIdentifiers) {
    // Of these four transactions the second repeats the FITID of the first and is dropped although
    // its date and amount differ; the third has no FITID and the fourth an empty one, which are
    // treated alike.
    const std::string text = statement(trn("<TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-1<FITID>A1<NAME>first") +
                                       trn("<TRNTYPE>DEBIT<DTPOSTED>20240106<TRNAMT>-2<FITID>A1<NAME>again") +
                                       trn("<TRNTYPE>DEBIT<DTPOSTED>20240107<TRNAMT>-3<NAME>coffee") +
                                       trn("<TRNTYPE>DEBIT<DTPOSTED>20240107<TRNAMT>-3<FITID><NAME>coffee"));
    const FIStatement s = FIStatementParser::processOFXData(text, kStatementAccount, kDecimals);
    ASSERT_EQ(s.rows.size(), 3u);
    EXPECT_EQ(s.duplicates, 1) << "a FITID that comes twice is kept once";
    EXPECT_EQ(s.rows[0].name, "first");
    // rows[1] is the third transaction of the text, since the repeated one left no row. Without a
    // FITID the parser makes an identifier in UUID form.
    EXPECT_TRUE(isUUID(s.rows[1].fiTID)) << s.rows[1].fiTID;
    EXPECT_TRUE(isUUID(s.rows[2].fiTID)) << s.rows[2].fiTID;
    EXPECT_NE(s.rows[1].fiTID, s.rows[2].fiTID) << "two equal transactions stay two";

    // Made identifiers have to come out the same each time, or the transactions of a file read
    // twice could not be recognised by them.
    const FIStatement again = FIStatementParser::processOFXData(text, kStatementAccount, kDecimals);
    EXPECT_EQ(again.rows[1].fiTID, s.rows[1].fiTID) << "the same file gives the same identifiers";
    EXPECT_EQ(again.rows[2].fiTID, s.rows[2].fiTID);
}

TEST(FIStatementParser, ClosingFigures) {
    const std::string card = trn("<TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-1<FITID>1");
    // The due date 20240215120000 is brought into the form 2024-02-15, and the limit stays "5000"
    // as written, without the two decimals that transaction amounts get.
    const std::string closing =
        "<AVAILBAL><BALAMT>4200.50<DTASOF>20240131</AVAILBAL>"
        "<CCCLOSING><DTPMTDUE>20240215120000<MINPMTDUE>25.00<CREDITLIMIT>5000</CCCLOSING>"
        "<AVAILBAL><BALAMT>1<DTASOF>20240131</AVAILBAL>";
    const FIStatement s = FIStatementParser::processOFXData(statement(card, closing), kStatementAccount, kDecimals);
    EXPECT_EQ(s.closing.dueDate, "2024-02-15");
    EXPECT_EQ(s.closing.minPayment, "25.00");
    EXPECT_EQ(s.closing.creditLimit, "5000");
    EXPECT_EQ(s.closing.availCredit, "4200.50") << "the first AVAILBAL";

    const FIStatement unreadableDue = FIStatementParser::processOFXData(
        statement(card, "<CCCLOSING><DTPMTDUE>2024021</CCCLOSING>"), kStatementAccount, kDecimals);
    // The field is there but unreadable, which gives an empty date rather than none; that is why
    // any() holds, while minPayment, which the file lacks, has no value.
    EXPECT_EQ(unreadableDue.closing.dueDate, "");
    EXPECT_TRUE(unreadableDue.closing.any());
    EXPECT_FALSE(unreadableDue.closing.minPayment);

    EXPECT_FALSE(FIStatementParser::processOFXData(statement(card), kStatementAccount, kDecimals).closing.any());

    const FIStatement noTransactions = FIStatementParser::processOFXData(
        statement("", "<AVAILBAL><BALAMT>7</AVAILBAL>"), kStatementAccount, kDecimals);
    EXPECT_FALSE(noTransactions.ok);
    EXPECT_EQ(noTransactions.closing.availCredit, "7") << "a download without transactions keeps its balance";
}

// ---- CSV ----

struct CsvRow {
    // All four are compared as text: the date as eight digits whatever pattern the file uses, the
    // amount with the account's decimals.
    const char* date;
    const char* amount;
    const char* type;
    const char* name;
};

// ASSERT_EQ ends this helper alone, before the loop could index past the shorter list; the caller
// goes on. CSV rows carry no SIC, and their identifiers are made by the parser, so just their form
// is checked.
void expectRows(const FIStatement& s, const std::vector<CsvRow>& rows) {
    ASSERT_EQ(s.rows.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.rows[i].datePosted, rows[i].date);
        EXPECT_EQ(s.rows[i].trnAmount, rows[i].amount);
        EXPECT_EQ(s.rows[i].trnType, rows[i].type);
        EXPECT_EQ(s.rows[i].name, rows[i].name);
        EXPECT_EQ(s.rows[i].sic, "");
        EXPECT_EQ(s.rows[i].accountKey, kStatementAccount);
        EXPECT_TRUE(isUUID(s.rows[i].fiTID)) << s.rows[i].fiTID;
    }
}

TEST(FIStatementParser, CsvSampleFiles) {
    const FIStatement comma = parseSample("brivane/statement-comma.csv");
    EXPECT_TRUE(comma.ok);
    expectRows(comma, {{"20240105", "-45.10", "DEBIT", "GROCERY MART #1234 CITY"},
                       {"20240106", "-3.50", "DEBIT", "Coffee & cake"},
                       {"20240107", "2500.00", "CREDIT", "SALARY"},
                       {"20240108", "12.00", "CREDIT", "Refund"}});
    // The header and three rows fill the lines up to 4, so the fourth row comes from behind the
    // skipped line: reading goes on after it.
    EXPECT_EQ(skips(comma), (std::vector<std::pair<int, Reason>>{{5, Reason::UnreadableDate}}));

    const FIStatement semicolon = parseSample("brivane/statement-semicolon.csv");
    EXPECT_TRUE(semicolon.ok);
    // Its other amounts write decimal points: "-3,50" does not follow them.
    expectRows(semicolon,
               {{"20240105", "-45.10", "DEBIT", "GROCERY MART"}, {"20240131", "2500.00", "CREDIT", "SALARY"}});
    const std::vector<std::pair<int, Reason>> semicolonSkips = {
        {3, Reason::OtherDecimalSign}, {5, Reason::UnreadableDate}, {6, Reason::TooFewCells}};
    EXPECT_EQ(skips(semicolon), semicolonSkips);
}

TEST(FIStatementParser, CsvLines) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<CsvRow> rows;
        std::vector<std::pair<int, Reason>> skipped;
    };
    // Header names are matched without regard to blanks and case, while the description keeps its
    // blanks, as in " Coffee ". Line numbers count the header and blank lines: in "short and blank
    // lines" the first line reported is 4. With a comma as separator "-12,50" falls apart into -12
    // and 50, a filled cell beyond the header, and the line is refused; "-3," adds just an empty
    // cell and gives -3.00.
    const Case cases[] = {
        {"header names in any order, with blanks, in lower case",
         "amount ; Description ; date\n-3.50 ; Coffee ; 20200131\n",
         {{"20200131", "-3.50", "DEBIT", " Coffee "}},
         {}},
        {"Date(dd.mm.YYYY)",
         "Date(dd.mm.YYYY);Description;Amount\n31.01.2020;X;1\n",
         {{"20200131", "1.00", "CREDIT", "X"}},
         {}},
        {"Date(mm/dd/yyyy)",
         "Date(mm/dd/yyyy),Description,Amount\n01/31/2020,X,1\n",
         {{"20200131", "1.00", "CREDIT", "X"}},
         {}},
        {"Date (yyyy-MM-dd) with blanks in the header",
         "Date (yyyy-MM-dd),Description,Amount\n2020-01-31,X,1\n",
         {{"20200131", "1.00", "CREDIT", "X"}},
         {}},
        {"a plain Date column wins over one with a pattern",
         "Date(dd.mm.yyyy),Date,Description,Amount\n31.01.2020,20200201,X,1\n",
         {{"20200201", "1.00", "CREDIT", "X"}},
         {}},
        {"a date the pattern cannot read",
         "Date(dd.mm.yyyy);Description;Amount\n2020-01-31;X;1\n",
         {},
         {{2, Reason::UnreadableDate}}},
        {"lines ending in CR alone",
         "Date,Description,Amount\r20200131,X,1\r20200201,Y,2\r",
         {{"20200131", "1.00", "CREDIT", "X"}, {"20200201", "2.00", "CREDIT", "Y"}},
         {}},
        {"decimal points",
         "Date,Description,Amount\n20200131,X,-1234.56\n20200131,Y,.5\n",
         {{"20200131", "-1234.56", "DEBIT", "X"}, {"20200131", "0.50", "CREDIT", "Y"}},
         {}},
        {"an amount of 0 is a debit",
         "Date,Description,Amount\n20200131,X,0.00\n",
         {{"20200131", "0.00", "DEBIT", "X"}},
         {}},
        {"decimal commas and thousands separators",
         "Date;Description;Amount\n20200131;X;-12,50\n20200131;Y;1.234,56\n20200131;Z;1.500\n",
         {{"20200131", "-12.50", "DEBIT", "X"},
          {"20200131", "1234.56", "CREDIT", "Y"},
          {"20200131", "1500.00", "CREDIT", "Z"}},
         {}},
        {"decimal points and thousands separators",
         "Date;Description;Amount\n20200131;X;-12.50\n20200131;Y;1,234.56\n20200131;Z;1,500\n",
         {{"20200131", "-12.50", "DEBIT", "X"},
          {"20200131", "1234.56", "CREDIT", "Y"},
          {"20200131", "1500.00", "CREDIT", "Z"}},
         {}},
        {"a round amount the file leaves open is named, the others are taken",
         "Date;Description;Amount\n20200131;X;-12\n20200131;Y;1.500\n20200131;Z;-2.345\n",
         {{"20200131", "-12.00", "DEBIT", "X"}},
         {{3, Reason::AmbiguousAmount}, {4, Reason::AmbiguousAmount}}},
        {"more decimals than the account keeps",
         "Date,Description,Amount\n20200131,X,-12.50\n20200131,Y,-0.005\n",
         {{"20200131", "-12.50", "DEBIT", "X"}},
         {{3, Reason::ExcessDecimals}}},
        {"an amount cut by the comma separator is no amount",
         "Date,Description,Amount\n20200131,X,1,234.56\n20200131,Y,-12,50\n20200131,Z,-3,\n",
         {{"20200131", "-3.00", "DEBIT", "Z"}},
         {{2, Reason::TooManyCells}, {3, Reason::TooManyCells}}},
        {"a currency sign in front",
         "Date,Description,Amount\n20200131,X,$12.00\n20200131,Y,\n",
         {},
         {{2, Reason::UnreadableAmount}, {3, Reason::UnreadableAmount}}},
        {"the separator inside a description moves the later cells",
         "Date,Description,Amount\n20200131,Smith, John,-5\n",
         {},
         {{2, Reason::TooManyCells}}},
        {"unused header columns and trailing separators",
         "Date,Description,Amount,Balance,\n20200131,X,-5,100,\n20200131,Y,-6,,,\n",
         {{"20200131", "-5.00", "DEBIT", "X"}, {"20200131", "-6.00", "DEBIT", "Y"}},
         {}},
        {"short and blank lines",
         "Date,Description,Amount\n\n , \n20200131,X\nTotal\n",
         {},
         {{4, Reason::TooFewCells}, {5, Reason::TooFewCells}}},
        {"a header alone", "Date,Description,Amount\n", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FIStatement s = FIStatementParser::processCSVData(c.text, kStatementAccount, kDecimals);
        // A file with a usable header is ok here even when no row comes out of it, as with a
        // header alone or a date the pattern cannot read.
        EXPECT_TRUE(s.ok) << s.error;
        expectRows(s, c.rows);
        EXPECT_EQ(skips(s), c.skipped);
    }
}

TEST(FIStatementParser, CsvFilesThatCannotBeRead) {
    struct Case {
        std::string text;
        const char* error;
        int line;
    };
    const Case cases[] = {
        {"Date,Description,Amount", "No end-of-lines in file", 0},
        {"", "No end-of-lines in file", 0},
        {"\nDate,Description,Amount\n20200131,X,1\n", "Missing separator , or ;", 1},
        {"Date Description Amount\n20200131 X 1\n", "Missing separator , or ;", 1},
        {"Date,Amount\n20200131,1\n", "Missing required columns (Date, Description and Amount)", 1},
        {"\"Date\",\"Description\",\"Amount\"\n20200131,X,1\n",
         "Missing required columns (Date, Description and Amount)", 1},
        {"Dates,Description,Amount\n20200131,X,1\n", "Missing required columns (Date, Description and Amount)", 1},
        // Read with a decimal point or with a decimal comma they would be a thousand times apart.
        {"Date;Description;Amount\n20261101;Note;1 x\n20261102;Rent;-1.500\n20261103;Salary;2.000\n",
         "The file's amounts do not show whether it writes decimals with a point or with a comma; read either way, "
         "they would be a thousand times apart.",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const FIStatement s = FIStatementParser::processCSVData(c.text, kStatementAccount, kDecimals);
        EXPECT_FALSE(s.ok);
        EXPECT_EQ(s.error, c.error);
        EXPECT_EQ(s.errorLine, c.line);
        EXPECT_TRUE(s.rows.empty());
    }
}

TEST(FIStatementParser, ACsvFileGivesTheSameIdentifiersEachTime) {
    // The two Coffee lines agree in all cells, so the identifier must rest on something more than
    // the cells to keep them apart, and still come out the same on a second run.
    const std::string text = "Date,Description,Amount\n20200131,Coffee,-3\n20200131,Coffee,-3\n20200131,Tea,-3\n";
    const FIStatement first = FIStatementParser::processCSVData(text, kStatementAccount, kDecimals);
    const FIStatement second = FIStatementParser::processCSVData(text, kStatementAccount, kDecimals);
    ASSERT_EQ(first.rows.size(), 3u);
    std::set<std::string> ids;
    for (size_t i = 0; i < first.rows.size(); ++i) {
        EXPECT_EQ(second.rows[i].fiTID, first.rows[i].fiTID);
        ids.insert(first.rows[i].fiTID);
    }
    EXPECT_EQ(ids.size(), 3u) << "two equal lines are two transactions";
    const FIStatement reordered =
        FIStatementParser::processCSVData("Amount;Date;Description\n-3;20200131;Tea\n", kStatementAccount, kDecimals);
    EXPECT_EQ(reordered.rows.at(0).fiTID, first.rows[2].fiTID) << "the same transaction in another layout";
}

TEST(FIStatementParser, RowsAreClassifiedByTheAccountsHints) {
    // The hint has action 0 with category 3, subcategory 4 and payee 5. The first 16 characters
    // count, "GROCERY MART #12", which the matching names in both files share with it.
    const FIHintMatcher hints({{1, kStatementAccount, "DEBIT", "GROCERY MART #1234 OTHER CITY", 0, 3, 4, 5, 0}}, 16);
    // This CSV file has no type column; the type follows from the sign, so -45.10 is a DEBIT and
    // meets the hint's type.
    const FIStatement csv = FIStatementParser::processCSVData(
        "Date,Description,Amount\n20240105,GROCERY MART #1234 CITY,-45.10\n20240105,OTHER,-1\n", kStatementAccount,
        kDecimals, hints);
    ASSERT_EQ(csv.rows.size(), 2u);
    EXPECT_EQ(csv.rows[0].processState, 'R');
    EXPECT_EQ(csv.rows[0].catKey, 3);
    EXPECT_EQ(csv.rows[0].subCatKey, 4);
    EXPECT_EQ(csv.rows[0].payeeKey, 5);
    EXPECT_EQ(csv.rows[1].processState, 'U');

    const FIStatement ofx = FIStatementParser::processOFXData(
        statement(trn("<TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-45.10<FITID>1<NAME>GROCERY MART #1234 X")),
        kStatementAccount, kDecimals, hints);
    EXPECT_EQ(ofx.rows.at(0).processState, 'R');
    EXPECT_EQ(ofx.rows.at(0).catKey, 3);
}

// ---- Encodings ----

TEST(FIStatementParser, NamesComeOutRightFromUTF8AndWindows1252Files) {
    // Names are compared as UTF-8 text, into which the sample was turned before parsing; an accent
    // or the euro sign read in the wrong encoding would come out as other characters.
    EXPECT_EQ(parseSample("asgrim/fixtures/ofxdata-bb.ofx").rows.at(0).name, "DOC CRÉDITO EM CONTA");
    EXPECT_EQ(parseSample("brivane/statement-1252.ofx").rows.at(0).name, "CAFÉ CRÈME Café € 2");
    const FIStatement csv = parseSample("brivane/statement-1252.csv");
    expectRows(csv, {{"20240105", "-4.20", "DEBIT", "Café crème"}, {"20240106", "-2.10", "DEBIT", "Bäckerei Müller"}});
}

// The app keeps no NUL, escape or other C0 control character of a bank file; tab and line feed stay.
TEST(FIStatementParser, BankTextsLoseControlCharacters) {
    const FIStatement ofx = parseSample("brivane/control-characters.ofx");
    ASSERT_EQ(ofx.rows.size(), 2u);
    // The escape character goes, the printable rest of its sequence stays: "[31m" and "[0m" are
    // ordinary characters.
    EXPECT_EQ(ofx.rows[0].name, "CORNERSHOP [31mRED[0m");
    EXPECT_EQ(ofx.rows[0].fiTID, "N1");
    EXPECT_EQ(ofx.rows[1].name, "BELL TAB\tKEPT");

    const FIStatement csv = parseSample("brivane/control-characters.csv");
    expectRows(csv,
               {{"20261105", "-10.00", "DEBIT", "CORNERSHOP [1mBOLD"}, {"20261106", "-2.50", "DEBIT", "BACK\tTAB"}});

    using namespace std::string_literals;
    // The s suffix keeps the text behind the NUL, at which a plain literal would end when made
    // into a string. Five characters go: NUL, the control characters 1b, 01 and 1f, and the
    // carriage return; the delete character 7f and the two bytes of é stay.
    std::string text = "A\0B\x1b\x01\x1f\t\n\r\x7f C\xC3\xA9"s;
    EXPECT_TRUE(BankFileText::removeControlCharacters(text));
    EXPECT_EQ(text, "AB\t\n\x7f C\xC3\xA9");
    // The answer tells whether something was removed, so a second pass over the same text gives
    // false.
    EXPECT_FALSE(BankFileText::removeControlCharacters(text));
}

// ---- Amounts and dates ----

// Amounts are read whole (BankAmountTest has the forms) with the decimal sign of the whole file
// (BankFileAmountsTest): a CSV file of decimal commas in the forms banks write.
TEST(FIStatementParser, CsvAmountsAreReadWithTheFilesDecimalSignOrTheLineIsSkipped) {
    const FIStatement s = parseSample("brivane/amounts.csv");
    EXPECT_TRUE(s.ok);
    // The names tell the written form, the amounts its reading: a trailing minus and a debit mark
    // both give a negative amount, a credit mark a positive one. The point in the round thousands
    // is dropped because the file writes its decimals with a comma.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Trailing minus", "-120.00"},   {"Debit mark", "-120.00"},      {"Credit mark", "45.10"},
        {"Decimal comma", "-12.50"},     {"Blank thousands", "1234.56"}, {"Point thousands", "-1234.56"},
        {"Round thousands", "-1500.00"},
    };
    ASSERT_EQ(s.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(s.rows[i].name, expected[i].first);
        EXPECT_EQ(s.rows[i].trnAmount, expected[i].second);
        // The sign is read from the expected text, and both the type and the action have to follow
        // it.
        const bool in = expected[i].second[0] != '-';
        EXPECT_EQ(s.rows[i].trnType, in ? "CREDIT" : "DEBIT");
        EXPECT_EQ(s.rows[i].processAs, in ? 1 : 0);
    }
    const std::vector<std::pair<int, Reason>> skipped = {{9, Reason::UnreadableAmount},
                                                         {10, Reason::UnreadableAmount},
                                                         {11, Reason::UnreadableAmount},
                                                         {12, Reason::OtherDecimalSign}};
    EXPECT_EQ(skips(s), skipped);
}

// OFX writes no thousands separators: an amount the file leaves open is read so.
TEST(FIStatementParser, OFXAmountsAreReadWithTheFilesDecimalSign) {
    const auto ofx = [](std::initializer_list<const char*> amounts) {
        std::string transactions;
        int id = 0;
        for (const char* amount : amounts)
            transactions += trn(std::string("<TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>") + amount + "<FITID>" +
                                std::to_string(++id));
        FIStatement s = FIStatementParser::processOFXData(statement(transactions), kStatementAccount, kDecimals);
        std::vector<std::string> kept;
        for (const FITrans& row : s.rows) kept.push_back(row.trnAmount);
        return std::make_pair(kept, skips(s));
    };
    using Kept = std::vector<std::string>;
    using Skips = std::vector<std::pair<int, Reason>>;
    // Two amounts show a decimal comma, so the point in "-1.500" separates thousands.
    EXPECT_EQ(ofx({"-12,50", "1.234,56", "-1.500", "1e5"}),
              std::make_pair(Kept{"-12.50", "1234.56", "-1500.00"}, Skips{{9, Reason::UnreadableAmount}}));
    // Two amounts show a point against one comma in "-2,5": the majority decides, "-1.500" becomes
    // -1.50 and the odd one is refused.
    EXPECT_EQ(ofx({"-12.50", "-3.20", "-1.500", "-2,5"}),
              std::make_pair(Kept{"-12.50", "-3.20", "-1.50"}, Skips{{9, Reason::OtherDecimalSign}}));
    // Neither amount shows the sign; in a CSV file both would be refused as ambiguous, here the
    // point and the comma are each read as a decimal sign.
    EXPECT_EQ(ofx({"-1.500", "-2,000"}), std::make_pair(Kept{"-1.50", "-2.00"}, Skips{}));
    EXPECT_EQ(ofx({"-12.345"}), std::make_pair(Kept{}, Skips{{6, Reason::ExcessDecimals}}));
}

// Files that are no OFX or CSV statement are refused as such, whatever they are called.
TEST(FIStatementParser, OtherFormatsAreRefusedAsNotSupported) {
    const std::string refusal = "This file is not an OFX, QFX or CSV statement; its format is not supported.";
    struct Case {
        const char* file;
        const char* name;
        FIStatementParser::FileKind kind;
    };
    using Kind = FIStatementParser::FileKind;
    // The content goes before the name: an OFX text is OFX even when called checking.csv or
    // without an ending. A CSV text needs the ending, in capitals or not, and a QIF, MT940 or CAMT
    // text called .csv is still refused.
    const Case cases[] = {
        {"brivane/statement.qif", "statement.qif", Kind::Unsupported},
        {"brivane/statement.qif", "statement.ofx", Kind::Unsupported},
        {"brivane/statement.qif", "statement.csv", Kind::Unsupported},
        {"brivane/statement-mt940.sta", "statement.sta", Kind::Unsupported},
        {"brivane/statement-mt940.sta", "statement.csv", Kind::Unsupported},
        {"brivane/statement-camt.xml", "statement.xml", Kind::Unsupported},
        {"brivane/statement-camt.xml", "statement.CSV", Kind::Unsupported},
        {"brivane/statement-camt.xml", "statement.qfx", Kind::Unsupported},
        {"brivane/statement-comma.csv", "statement.txt", Kind::Unsupported},
        {"brivane/statement-comma.csv", "STATEMENT.CSV", Kind::CSV},
        {"ofxparse/fixtures/checking.ofx", "checking.qfx", Kind::OFX},
        {"ofxparse/fixtures/checking.ofx", "checking.csv", Kind::OFX},
        {"asgrim/fixtures/ofxdata-xml.ofx", "statement", Kind::OFX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " as " + c.name);
        const std::string text = sample(c.file);
        EXPECT_EQ(FIStatementParser::kindOf(text, c.name), c.kind);
        // The refusal has to come from the parse as well as from kindOf(), so both are asked about
        // the same text and name.
        const FIStatement s = FIStatementParser::processFileData(text, c.name, kStatementAccount, kDecimals);
        EXPECT_EQ(s.ok, c.kind != Kind::Unsupported);
        if (c.kind == Kind::Unsupported) {
            EXPECT_EQ(s.error, refusal);
        }
    }
}

TEST(FIStatementParser, PostingDatesBeginWithACalendarDate) {
    struct Case {
        const char* text;
        bool date;
    };
    // The text must begin with eight digits that form a real date; the time and zone behind them
    // in the second entry do no harm. 20230229 fails because 2023 is no leap year, 20241301 for
    // its month, 20240100 for its day and 00000101 for its year.
    const Case cases[] = {
        {"20240229", true},  {"20240131120000.000[-5:EST]", true},
        {"20230229", false}, {"20241301", false},
        {"20240100", false}, {"00000101", false},
        {"2024013", false},  {"2024-01-31", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FIStatementParser::isPostingDate(c.text), c.date);
    }
}

}  // namespace
