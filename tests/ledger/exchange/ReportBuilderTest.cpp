// The report builders on a small ledger whose names hold quotes, commas, line breaks and markup:
// every report type in both formats against golden files under tests/fixtures/reports, the receipts
// that go along by Wi-Fi and by mail, and the PDF of one report read back with pdftotext.
//
// BRIVANE_UPDATE_GOLDEN=1 rewrites the golden files from what the builders write now (then read the
// difference before committing it).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/ReportBuilder.h"
#include "Classes/ledger/exchange/ZipReader.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/services/PdfRenderer.h"
#include "ledger/exchange/ExchangeTestSupport.h"
#include "ledger/exchange/ReportLedger.h"
#include "support/TestEnv.h"

namespace {

class ReportBuilderTest : public testenv::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        testenv::fillReportLedger();
        Utilities::setUpHTTPServer();
        Utilities::stopHTTPServer();  // a web root of this test's own Documents
    }
    static ReportChoices december() {
        ReportChoices c;
        c.reportStartDate = Utilities::getLocaleMediumDateFromDate("2026-12-01");
        c.reportEndDate = Utilities::getLocaleMediumDateFromDate("2026-12-31");
        return c;
    }
    static std::unique_ptr<ReportBuilder> built(const ReportChoices& choices) {
        auto builder = std::make_unique<ReportBuilder>(choices);
        builder->prepareReports();
        return builder;
    }
    static std::string inWebRoot(const std::string& name) { return fnd::Files::join(Utilities::getWWWRoot(), name); }
};

struct GoldenCase {
    const char* file;  // under tests/fixtures/reports; its extension names the format
    int reportType;
    int reportTranType;
    int accountKey;
    int payeeKey;
};

TEST_F(ReportBuilderTest, EveryReportMatchesItsGoldenFile) {
    const GoldenCase cases[] = {
        {"default-all.csv", 0, 0, 0, 0},
        {"default-all.html", 0, 0, 0, 0},
        {"default-income.html", 0, 2, 0, 0},
        {"default-transfers.csv", 0, 4, 0, 0},
        {"accounts.csv", 1, 0, 0, 0},
        {"accounts.html", 1, 0, 0, 0},
        {"accounts-one.csv", 1, 0, testenv::ReportLedger::savings, 0},
        {"payee.csv", 2, 0, 0, 0},
        {"payee.html", 2, 0, 0, 0},
        {"bills.csv", 3, 0, 0, 0},
        {"bills.html", 3, 0, 0, 0},
        {"bills-one-payee.csv", 3, 0, 0, testenv::ReportLedger::grocer},
    };
    const bool update = std::getenv("BRIVANE_UPDATE_GOLDEN") != nullptr;
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.file);
        ReportChoices choices = december();
        choices.reportType = c.reportType;
        choices.reportTranType = c.reportTranType;
        choices.accountKey = c.accountKey;
        choices.payeeKey = c.payeeKey;
        const std::string name = c.file;
        choices.pdf = name.ends_with(".html");
        const auto builder = built(choices);
        const std::string& got = choices.pdf ? builder->htmlReport() : builder->csvReport();
        EXPECT_TRUE((choices.pdf ? builder->csvReport() : builder->htmlReport()).empty());
        const std::string path = fnd::Files::join(BRIVANE_FIXTURES "/reports", name);
        if (update) {
            ASSERT_TRUE(fnd::Files::writeAtomically(path, got));
        }
        EXPECT_EQ(got, testenv::fileText(path));
    }
}

// A CSV amount is what the ledger holds: a home amount with the home currency's decimals, in place of
// the fixed two.
TEST_F(ReportBuilderTest, CsvExpensesCarryTheHomeCurrencysDecimals) {
    const struct {
        const char* home;
        const char* locale;
        double amount;
        const char* text;
    } cases[] = {{"KWD", "en_KW", 1.234, "     1.234"},
                 {"JPY", "ja_JP", 1235, "      1235"},
                 {"USD", "en_US", 12.5, "     12.50"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home);
        exec(fnd::sql("UPDATE Settings SET currency = %@, locale = %@;", c.home, c.locale));
        BVAppSettings::initCurrency();
        exec("DELETE FROM Expense;");
        exec(
            fnd::sql("INSERT INTO Expense (date, catKey, subCatKey, amount, periods, notes, isDetailEntry, masterKey, "
                     "payFrom, payeeKey) VALUES ('2026-12-16', 2, 3, %f, 1, 'Dates', 'Y', -1, 1, 0);",
                     c.amount));
        ReportChoices choices = december();
        choices.pdf = false;
        choices.reportTranType = 1;
        const std::string csv = built(choices)->csvReport();
        EXPECT_NE(csv.find(std::string(",\"") + c.text + "\","), std::string::npos) << csv;
    }
}

// A budget figure kept with more decimals than the home currency (210.925 euros) is rounded once, half
// away from zero, and the PDF and the CSV show the same: 210.93, and a balance of 210.93 - 1200.
TEST_F(ReportBuilderTest, ThePdfAndTheCsvShowABudgetRowAlike) {
    exec("UPDATE Settings SET currency = 'EUR', locale = 'de_DE';");
    BVAppSettings::initCurrency();
    exec("UPDATE BudgetSettings SET amount = '210.925' WHERE subCatKey = 3;");
    ReportChoices choices = december();
    choices.pdf = false;
    EXPECT_NE(built(choices)->csvReport().find("Home,Rent,    210.93,   1200.00,   -989.07\n"), std::string::npos);
    choices.pdf = true;
    const std::string html = built(choices)->htmlReport();
    EXPECT_NE(html.find("210,93"), std::string::npos);
    EXPECT_NE(html.find("-989,07"), std::string::npos);
    EXPECT_EQ(html.find("210,92"), std::string::npos);
}

// What a transfer brings arrives in its account's currency: the CSV line names it beside the amount,
// as the HTML writes "$216.60" and "￥8,125".
TEST_F(ReportBuilderTest, ACsvTransferNamesTheCurrencyOfItsAmount) {
    exec("UPDATE Settings SET currency = 'EUR', locale = 'de_DE';");
    BVAppSettings::initCurrency();
    exec(
        "INSERT INTO Account (key, name, accountType, balance, balanceDate, includeAccount, deleteOK, currency) "
        "VALUES (4, 'Yen', 'Bank', 0, '2026-12-01', 'Y', 'Y', 'JPY');"
        "DELETE FROM Transfer;"
        "INSERT INTO Transfer (key, transferDate, fromAccount, toAccount, amount, notes, billKey, deviceIdKey) VALUES "
        "(1, '2026-12-15', 1, 2, 216.6, 'dollars', 0, 1), (2, '2026-12-16', 1, 4, 8125, 'yen', 0, 1), "
        "(3, '2026-12-17', 2, 1, 150, 'euros', 0, 1);");
    ReportChoices choices = december();
    choices.pdf = false;
    choices.reportTranType = 4;
    EXPECT_EQ(
        built(choices)->csvReport(),
        "\nDate,From,To,Amount,Notes,Device,Currency\n"
        "2026-12-15,\"Checking, joint\",\"Savings <b>\",\"    216.60\",\"dollars\",\"Kitchen \"\"iPad\"\"\",\"USD\"\n"
        "2026-12-16,\"Checking, joint\",\"Yen\",\"      8125\",\"yen\",\"Kitchen \"\"iPad\"\"\",\"JPY\"\n"
        "2026-12-17,\"Savings <b>\",\"Checking, joint\",\"    150.00\",\"euros\",\"Kitchen \"\"iPad\"\"\",\"EUR\"\n");
}

TEST_F(ReportBuilderTest, NoMarkupFromTheLedgerReachesTheHtml) {
    for (int type : {0, 1, 2, 3}) {
        ReportChoices choices = december();
        choices.reportType = type;
        const std::string html = built(choices)->htmlReport();
        EXPECT_EQ(html.find("<script>"), std::string::npos) << type;
        EXPECT_EQ(html.find("<b>"), std::string::npos) << type;
    }
}

TEST_F(ReportBuilderTest, CsvNumbersAndFieldsKeepTheirShape) {
    const struct {
        double amount;
        const char* text;
    } amounts[] = {{12.5, "     12.50"},        {1234.5, "   1234.50"},        {-12, "    -12.00"},
                   {1234567.891, "1234567.89"}, {-12345678.5, "-12345678.50"}, {210.925, "    210.93"},
                   {-0.125, "     -0.13"},      {-0.004, "     -0.00"}};
    for (const auto& a : amounts) EXPECT_EQ(ReportBuilder::csvAmount(a.amount), a.text) << a.amount;
    EXPECT_EQ(ReportBuilder::csvQuoted("Joe's \"Diner\", Main St"), "\"Joe's \"\"Diner\"\", Main St\"");
    EXPECT_EQ(ReportBuilder::csvField("Food"), "Food");
    EXPECT_EQ(ReportBuilder::csvField("Food, Drink"), "\"Food, Drink\"");
    EXPECT_EQ(ReportBuilder::csvField("two\nlines"), "\"two\nlines\"");
}

TEST_F(ReportBuilderTest, ARangeWithoutDataKeepsTheHeadersAndEveryBudgetLine) {
    ReportChoices choices = december();
    choices.reportStartDate = Utilities::getLocaleMediumDateFromDate("2020-01-01");
    choices.reportEndDate = Utilities::getLocaleMediumDateFromDate("2020-01-31");
    choices.pdf = false;
    const std::string csv = built(choices)->csvReport();
    EXPECT_EQ(csv,
              "Date,Category,SubCategory,Expense Amount,Account,Payee,Notes,Device\n"
              "\nDate,Description,Income Amount,Account,Notes,Device\n"
              "\nCategory,SubCategory,Budget Amount,Expense Amount,Balance\n"
              "\"Food, \"\"Fresh\"\"\",Groceries,      0.00,      0.00,      0.00\n"
              "\"Food, \"\"Fresh\"\"\",<script>alert(1)</script>,      0.00,      0.00,      0.00\n"
              "Home,Rent,      0.00,      0.00,      0.00\n"
              "\nDate,From,To,Amount,Notes,Device,Currency\n");
}

// Wi-Fi: the HTML links each listed expense's photo to its copy in the web root's "Receipts" folder
// whatever the receipts choice; the zip of the photos is written only when receipts are chosen.
TEST_F(ReportBuilderTest, WifiReportLinksEveryPhotoAndZipsThemOnlyWhenChosen) {
    ReportChoices choices = december();
    choices.wifi = true;
    choices.includeReceipts = true;
    std::string html = built(choices)->htmlReport();
    EXPECT_NE(html.find("<img src=\"logo.png\">"), std::string::npos);
    for (int key : testenv::ReportLedger::receiptKeys()) {
        const std::string name = fnd::format("%d.jpg", key);
        EXPECT_NE(html.find("<a href=Receipts/" + name + ">"), std::string::npos) << name;
        EXPECT_EQ(testenv::fileText(inWebRoot("Receipts/" + name)), testenv::ReportLedger::receiptBytes(key));
    }
    ZipReader zip(inWebRoot("Receipts.zip"));
    const auto entries = zip.entries();
    ASSERT_TRUE(entries);
    std::vector<std::string> names;
    for (const auto& entry : *entries) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"1.jpg", "3.jpg"}));

    Utilities::stopHTTPServer();  // what Submit does first: the web root is emptied
    choices.includeReceipts = false;
    html = built(choices)->htmlReport();
    for (int key : testenv::ReportLedger::receiptKeys()) {
        const std::string name = fnd::format("%d.jpg", key);
        EXPECT_NE(html.find("<a href=Receipts/" + name + ">"), std::string::npos) << name;
        EXPECT_EQ(testenv::fileText(inWebRoot("Receipts/" + name)), testenv::ReportLedger::receiptBytes(key));
    }
    EXPECT_FALSE(fnd::Files::exists(inWebRoot("Receipts.zip")));
}

TEST_F(ReportBuilderTest, MailReceiptsGoAsPartsInTheOrderOfTheExpenses) {
    ReportChoices choices = december();
    choices.pdf = false;
    choices.includeReceipts = true;
    auto builder = built(choices);
    const auto keys = testenv::ReportLedger::receiptKeys();
    ASSERT_EQ(builder->attachments().size(), keys.size());
    ASSERT_EQ(builder->attachments2().size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto& part = builder->attachments()[i];
        EXPECT_EQ(part.fileName, fnd::format("%d.jpg", keys[i]));
        EXPECT_EQ(part.contentType, "text/directory");
        EXPECT_EQ(part.parameters, (std::vector<std::pair<std::string, std::string>>{{"x-unix-mode", "0644"}}));
        EXPECT_EQ(part.bytes, testenv::ReportLedger::receiptBytes(keys[i]));
        EXPECT_EQ(builder->attachments2()[i], part.bytes);
    }
    EXPECT_FALSE(fnd::Files::exists(inWebRoot("Receipts.zip")));
    choices.includeReceipts = false;
    EXPECT_TRUE(built(choices)->attachments().empty());
}

std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The PDF of the "Default" report of a month with many expenses: letter pages, every row once,
// the names as typed (a long one may wrap in its cell).
// A long section goes out as several tables, each short enough for the printer, that line up as one.
TEST_F(ReportBuilderTest, ALongSectionIsPrintedAsShortTablesWithTheSameColumnsAndEveryRowOnce) {
    testenv::ReportLedger::addManyExpenses(1200);
    ReportChoices choices = december();
    choices.pdf = true;
    const std::string html = built(choices)->htmlReport();
    const std::string columns = "<colgroup><col width=\"14%\">";
    std::size_t tables = 0;
    for (std::size_t at = html.find("<table"); at != std::string::npos; at = html.find("<table", at + 1)) {
        const std::size_t end = html.find("</table>", at);
        ASSERT_NE(end, std::string::npos);
        const std::string table = html.substr(at, end - at);
        EXPECT_EQ(table.find("<table", 1), std::string::npos) << "a table inside a table";
        std::size_t rows = 0;
        for (std::size_t r = table.find("<tr"); r != std::string::npos; r = table.find("<tr", r + 1)) ++rows;
        EXPECT_LE(rows, 500u);
        if (table.find("Bulk item") != std::string::npos) {
            ++tables;
            EXPECT_NE(table.find(columns), std::string::npos);
        }
    }
    EXPECT_GE(tables, 3u);
    for (int i = 1; i <= 1200; ++i) {
        const std::string cell = ">Bulk item " + std::to_string(i) + "<";
        const std::size_t at = html.find(cell);
        ASSERT_NE(at, std::string::npos) << cell;
        EXPECT_EQ(html.find(cell, at + 1), std::string::npos) << cell;
    }
}

TEST_F(ReportBuilderTest, ThePdfOfAReportHasItsPagesAndText) {
    testenv::ReportLedger::addManyExpenses(80);
    ASSERT_TRUE(
        Utilities::runSql("INSERT INTO Expense (date, catKey, subCatKey, amount, periods, notes, isDetailEntry, "
                          "masterKey, payFrom, payeeKey) VALUES ('2026-12-16', 2, 3, 1, 1, 'Cake 🎂', 'Y', -1, "
                          "1, 0);",
                          "emoji expense"));
    const auto builder = built(december());
    const std::string pdf = fnd::Files::join(fnd::Files::tempDir(), "Report.pdf");
    const auto result = svc::PdfRenderer::render(builder->htmlReport(), pdf);
    ASSERT_TRUE(result.ok) << result.error;
    const std::string info = commandOutput("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Page size:       612 x 792 pts"), std::string::npos) << info;
    // How many pages depends on the fonts the machine has; eighty rows never fit on one.
    const auto pagesAt = info.find("Pages:");
    ASSERT_NE(pagesAt, std::string::npos) << info;
    EXPECT_GE(std::atoi(info.c_str() + pagesAt + 6), 2) << info;
    const std::string text = commandOutput("pdftotext '" + pdf + "' -");
    for (const char* expected : {"Brivane", "<script>alert(1)</script>", "Joe's \"Diner\",", "Bulk item 80",
                                 "Budget Amount", "Transfers, ", "2026-12-16", "2026-12-20"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_EQ(text.find("2026-12-\n"), std::string::npos) << "a date broken over two lines:\n" << text;
    // The emoji is drawn from the colour emoji font, whose glyphs are pictures (a Type 3 font in the
    // PDF); a font without it would leave an empty box among the text fonts' glyphs.
    const std::string fonts = commandOutput("pdffonts '" + pdf + "'");
    EXPECT_NE(fonts.find("Type 3"), std::string::npos) << fonts;
}

}  // namespace
